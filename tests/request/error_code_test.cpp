// The texts of the print service's result codes.
#include "core/tool/error_code.h"
#include "core/tool/localization.h"
#include "support/temp_program_dir.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// The texts come from language files read through the Localization singleton. SetUp therefore
// copies the assets into the test's program directory first and only then selects a locale, since
// selecting one needs its file. Setting en-US every time also undoes a switch made by an earlier
// test.
class ErrorCodeTest : public testsupport::ProgramDirTest {
protected:
    void SetUp() override
    {
        programDir.copyAssets();
        ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("en-US")));
    }
};

TEST_F(ErrorCodeTest, KnownCodesReadAsTheirTranslatedKey)
{
    const struct {
        int code;
        const char *key;
        const char *english;
    } cases[] = {
        {733, "timeout", "Timed out"},
        {702, "begin", "Task started"},
        {-372, "noFoundUsb", "USB device not found"},
        {-7115, "printerExist", "The printer already exists"},
        {601, "parFailure", "Parameter parsing failed"},
        {699, "abnormal", "Unexpected error"},
        {746, "nameMis", "Name mismatch"},
        {-1, "invalidParams", "Invalid parameters"},
        {-373, "usbBusy", "USB device busy"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(error_text::errorCode(c.code), QString::fromUtf8(c.english));
        // The first check fixes the English wording, this one ties the code to its key. A code
        // mapped to another key with a similar text would fail here.
        EXPECT_EQ(error_text::errorCode(c.code), translate(QString::fromUtf8(c.key)));
    }
    // The text is looked up at each call, so the same code reads in the new language right after
    // the switch.
    ASSERT_TRUE(Localization::instance().setLocale(QStringLiteral("zh-CN")));
    EXPECT_EQ(error_text::errorCode(733), QStringLiteral("超时"));
}

TEST_F(ErrorCodeTest, CodesOutsideTheTablesReadUnknown)
{
    // Several of these sit directly beside known codes: 600 next to 601, 747 after 746, -374 next
    // to -373 and -7114 next to -7115. A look-up by range instead of by exact code would fail on
    // them.
    for (int code : {0, 700, 718, 736, -5, 1, 600, 747, -7114, -374})
        EXPECT_EQ(error_text::errorCode(code), QStringLiteral("unknown")) << code;
}

TEST_F(ErrorCodeTest, TableHasEightyCodesEachWithATextInEveryLocale)
{
    // Adding or removing a code means changing this number as well.
    EXPECT_EQ(error_text::errorText().size(), 80u);
    EXPECT_EQ(error_text::errorText().count(error_text::libCustomCodeBegin + 33), 1u);
    QStringList keys;
    for (const auto &table : {error_text::errorText(), error_text::errorUnknown()})
        for (const auto &[code, key] : table)
            keys.append(key);
    // This key is added by hand so that its text is checked in each locale along with those from
    // the tables.
    keys.append(QStringLiteral("errorAlreadyExist"));
    for (const QString &locale : Localization::supportedLocales()) {
        QFile file(programDir.file("data/app_assets/assets/lang/" + locale + ".json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << locale.toStdString();
        const QJsonObject texts = QJsonDocument::fromJson(file.readAll()).object();
        for (const QString &key : keys) {
            // A missing key, or a value that is not text, reads as an empty string here. The next
            // check catches an entry that merely repeats its key.
            EXPECT_FALSE(texts.value(key).toString().isEmpty()) << key.toStdString() << " in " << locale.toStdString();
            EXPECT_NE(texts.value(key).toString(), key) << key.toStdString() << " in " << locale.toStdString();
        }
    }
}

TEST_F(ErrorCodeTest, MessageOfAnAlreadyOpenDeviceIsItsOwnKey)
{
    // This message has a key of its own. Other messages are used directly as the key, and one
    // without a translation comes back unchanged.
    EXPECT_EQ(error_text::errorCode715(QStringLiteral("ERROR_ALREADY_EXIST")), QStringLiteral("The device is already connected"));
    EXPECT_EQ(error_text::errorCode715(QStringLiteral("deviceNotFound")), QStringLiteral("Device not found"));
    EXPECT_EQ(error_text::errorCode715(QStringLiteral("no such key here")), QStringLiteral("no such key here"));
}
