#pragma once
// Account passwords are kept only as verifiers: a salted, slow one-way hash (libsodium's
// Argon2id) in its self-describing text form "$argon2id$v=19$m=...,t=...,p=...$<salt>$<hash>",
// well under the 191 characters of the MySQL column. A stored value without that form is a
// clear-text password an earlier version wrote: it is accepted when it equals the typed
// password, and the caller then replaces it by a verifier (check() hands one over).
//
// Hashing takes a noticeable moment and much memory: call these off the GUI thread
// (checkAsync() does so).
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace password_verifier {

// A new verifier of the password (a new random salt each time). Raises orm::StoreError when
// the hash cannot be computed (out of memory).
QString make(const QString &password);

// Whether a stored value is a verifier (else it is a legacy clear-text password).
bool isVerifier(const QString &stored);

struct Verdict {
    bool accepted = false;
    // Set when the stored value was clear text and matched: the verifier to store instead.
    std::optional<QString> replacement;
};

Verdict check(const QString &stored, const QString &typed);

// check() on a worker thread of the thread pool.
QCoro::Task<Verdict> checkAsync(QString stored, QString typed);
// make() on a worker thread of the thread pool.
QCoro::Task<QString> makeAsync(QString password);

} // namespace password_verifier
