// Password verifiers, the legacy clear-text passwords, and splitting migration SQL.
#include "orm/orm_migrate_tool.h"
#include "orm/password_verifier.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordVerifier, VerifierHasTheArgon2idFormAndChecks)
{
    // The sample mixes non-ASCII letters, a space, dollar signs and both quote characters, so a
    // change of encoding or a lost character would break the check below.
    const QString v = password_verifier::make(QString::fromUtf8("pä$$ wörd\"'"));
    EXPECT_TRUE(v.startsWith("$argon2id$")) << v.toStdString();
    EXPECT_LE(v.size(), 191);
    EXPECT_FALSE(v.contains(QLatin1Char('"')));
    EXPECT_TRUE(password_verifier::isVerifier(v));
    EXPECT_NE(password_verifier::make("same"), password_verifier::make("same")) << "each verifier has its own salt";

    struct Case { const char *typed; bool accepted; };
    // The refused entries lack the last character, are empty, or differ only in case, so the whole
    // text has to match exactly.
    const Case cases[] = {{"pä$$ wörd\"'", true}, {"pä$$ wörd\"", false}, {"", false}, {"PÄ$$ WÖRD\"'", false}};
    for (const Case &c : cases) {
        const auto verdict = password_verifier::check(v, QString::fromUtf8(c.typed));
        EXPECT_EQ(verdict.accepted, c.accepted) << c.typed;
        EXPECT_FALSE(verdict.replacement.has_value()) << "a verifier is kept as it is";
    }
}

// A stored value that is not a verifier is compared as clear text. On a match, the verdict carries
// a verifier for the same password, meant to take the place of the stored text; a refusal carries
// none.
TEST(PasswordVerifier, LegacyClearTextIsAcceptedOnceWithAReplacement)
{
    const auto ok = password_verifier::check("804972", "804972");
    ASSERT_TRUE(ok.accepted);
    ASSERT_TRUE(ok.replacement.has_value());
    EXPECT_TRUE(password_verifier::isVerifier(*ok.replacement));
    EXPECT_TRUE(password_verifier::check(*ok.replacement, "804972").accepted);

    // One digit short, one too many, empty, and a different last digit: neither a prefix nor a
    // longer text passes.
    for (const char *typed : {"80497", "8049720", "", "804973"}) {
        const auto refused = password_verifier::check("804972", typed);
        EXPECT_FALSE(refused.accepted) << typed;
        EXPECT_FALSE(refused.replacement.has_value()) << typed;
    }
    // Both texts are equal, so a comparison as clear text would accept them.
    EXPECT_FALSE(password_verifier::check("$argon2id$broken", "$argon2id$broken").accepted)
        << "a damaged verifier is not taken for clear text";
}

TEST(SplitSql, StatementsEndAtTheirSemicolon)
{
    struct Case { const char *text; std::vector<std::string> statements; };
    // A statement keeps its semicolon and one line break directly after it, while leading blanks
    // and empty lines are dropped: "A1;\n\nB2;\n\n" gives "A1;\n" and "B2;\n". A comment before a
    // statement stays with it, and text after the last semicolon is lost.
    const std::vector<Case> cases = {
        {"", {}},
        {"   \n", {}},
        {"CREATE TABLE a (x INT);\nDROP TABLE b;\n", {"CREATE TABLE a (x INT);\n", "DROP TABLE b;\n"}},
        {"-- CreateTable\nCREATE TABLE t (a INT);\n", {"-- CreateTable\nCREATE TABLE t (a INT);\n"}},
        {"  X(1);Y(2);", {"X(1);", "Y(2);"}},
        {"A1;\n\nB2;\n\n", {"A1;\n", "B2;\n"}},
        {"ONE;\ntrailing text", {"ONE;\n"}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> got;
        for (const QString &s : orm_migrate_tool::splitSQL(QString::fromUtf8(c.text)))
            got.push_back(s.toStdString());
        EXPECT_EQ(got, c.statements) << c.text;
    }
}

} // namespace
