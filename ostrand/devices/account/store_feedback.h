#pragma once
// What the operator is told while the store works and when it fails: a busy sign while a store
// operation runs (it may be retrying a lost connection for a while), and a toast that the store
// could not be read or written, with the store's reason. The debug log gets the same line.
#include <QString>

#include <exception>

namespace store_feedback {

// The toast "storeWriteFailed" (or "storeReadFailed") with the reason; `who` names the action
// in the debug log line "<who> failed: <reason>".
void showWriteFailure(const QString &who, const std::exception &error);
void showReadFailure(const QString &who, const std::exception &error);

// The loading overlay "storeWorking" for as long as the object lives (unless another overlay is
// already up, which then stays as it was).
class BusySign {
public:
    BusySign();
    ~BusySign();
    BusySign(const BusySign &) = delete;
    BusySign &operator=(const BusySign &) = delete;

private:
    bool _opened = false;
};

} // namespace store_feedback
