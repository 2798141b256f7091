// Loading a model's configuration without a printer: the model choices of the sample
// configuration, and what "confirm" and "cancel" announce.
#include "admin_fixture.h"
#include "support/idle.h"

#include "core/request/http_api.h"
#include "core/tool/config/data_converter.h"
#include "devices/model_config/add_printer_without_connect.h"
#include "ui_kit/widget_dialog.h"

#include <QAbstractButton>
#include <QTest>

using namespace admintest;

namespace {

// Plays the dialog that picks a model's configuration with no printer attached, and listens on a
// stream for what it announces. Each test starts from copied sample configurations and a reset
// converter. run() takes one session from opening the dialog to pressing a button and returns what
// the dialog gave its callback. The announced list grows over a whole test, so a later check also
// counts earlier announcements.
class ModelConfigTest : public AdminTest {
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        programDir.copySampleConfigs();
        // The converter is one shared instance, so it is reset here and again in TearDown to keep
        // one test's state out of the next.
        DataConverter::instance().resetForTesting();
        announced = std::make_shared<QStringList>();
        // The listener holds its own shared pointer to the list, so the list lives as long as the
        // listener does.
        subscription = HttpApi::readPrinterConfigCount.listen(&context, [list = announced](const QString &m) { list->append(m); });
    }
    void TearDown() override
    {
        DataConverter::instance().resetForTesting();
        AdminTest::TearDown();
    }

    // Opens the dialog, picks the model (when given) and presses the button.
    AddPrinterInfoWithoutConnect run(const QString &model, const QString &button)
    {
        // The optional tells a callback that has not come yet from one that came with an empty
        // model.
        std::optional<AddPrinterInfoWithoutConnect> result;
        QPointer<WidgetDialog> dialog = AddPrinterWithoutConnect::show(&window, [&result](const auto &info) { result = info; });
        auto *page = qobject_cast<AddPrinterWithoutConnect *>(dialog->frame()->params().content);
        // An empty model leaves the picker untouched, which is how a test confirms without a pick.
        if (!model.isEmpty()) {
            page->picker()->toggle();
            const int row = page->picker()->listedValues().indexOf(model);
            // An unlisted model gives row -1 and is reported here; an ASSERT cannot be used
            // because this function returns a value.
            EXPECT_GE(row, 0);
            page->picker()->card()->choose(row);
        }
        QAbstractButton *pressed = nullptr;
        // The button is found by its visible text, so callers pass the English label.
        for (QWidget *b : *dialog->frame()->params().buttons)
            if (auto *ins = qobject_cast<QAbstractButton *>(b); ins && ins->text() == button)
                pressed = ins;
        EXPECT_NE(pressed, nullptr) << button.toStdString();
        if (pressed)
            pressed->click();
        EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
        // The callback can arrive before the stream has delivered its events; without this wait a
        // test could read the announced list too early.
        EXPECT_TRUE(testsupport::waitIdle()); // queued stream events
        return result.value_or(AddPrinterInfoWithoutConnect{QStringLiteral("<none>")});
    }

    QWidget window;
    QObject context;
    std::shared_ptr<QStringList> announced;
    StreamSubscription subscription;
};

TEST_P(ModelConfigTest, OffersEveryConfiguredModel)
{
    AddPrinterWithoutConnect page;
    QStringList values;
    for (const auto &item : page.state().models) {
        EXPECT_EQ(item.label, item.value.toString());
        values.append(item.label);
    }
    EXPECT_TRUE(values.contains(QStringLiteral("QL-203")));
    EXPECT_TRUE(values.contains(QStringLiteral("QL-300")));
    EXPECT_TRUE(values.contains(QStringLiteral("QR-80")));
    // The order counts too: QL-203 has to be the first choice offered.
    EXPECT_EQ(values.first(), QStringLiteral("QL-203"));
}

TEST_P(ModelConfigTest, ConfirmAnnouncesEachPickAndCancelNothing)
{
    login(QStringLiteral("testAdmin"));
    window.show();
    // Confirming without a pick still closes the dialog and calls back, with an empty model, but
    // announces nothing.
    EXPECT_EQ(run(QString(), QStringLiteral("Confirm")).model, QString());
    EXPECT_TRUE(announced->isEmpty());

    EXPECT_EQ(run(QStringLiteral("QR-80"), QStringLiteral("Confirm")).model, QStringLiteral("QR-80"));
    EXPECT_EQ(run(QStringLiteral("QR-80"), QStringLiteral("Confirm")).model, QStringLiteral("QR-80"));
    // The same model confirmed twice is announced twice; a repeated value is not swallowed.
    EXPECT_EQ(*announced, (QStringList{"QR-80", "QR-80"}));

    // Cancel still hands the picked model to the callback; the difference is that the count stays
    // at 2.
    EXPECT_EQ(run(QStringLiteral("QL-300"), QStringLiteral("Cancel")).model, QStringLiteral("QL-300"));
    EXPECT_EQ(announced->size(), 2);
}

TEST_P(ModelConfigTest, OnlyTheTestAdministratorMayAnnounce)
{
    login(QStringLiteral("admin"));
    window.show();
    // The returned pick is ignored here: what matters is that the refusal shows up as a toast and
    // nothing reaches the stream.
    run(QStringLiteral("QL-203"), QStringLiteral("Confirm"));
    EXPECT_TRUE(announced->isEmpty());
    EXPECT_EQ(ToastService::toasts(), QStringList{"You are not allowed to do this"});
}

TEST_P(ModelConfigTest, OfferedAndAcceptedOnlyWhileNoPrinterIsInTheBatch)
{
    login(QStringLiteral("testAdmin"));
    window.show();
    const QString refusal = QStringLiteral("Disconnect the printers first: a model's configuration cannot be viewed while printers are connected");
    HttpApi::batchIdsList = {7};
    // With a printer in the batch, show() creates no dialog and returns null after the toast.
    EXPECT_EQ(AddPrinterWithoutConnect::show(&window), nullptr);
    EXPECT_EQ(ToastService::toasts(), QStringList{refusal});

    // A printer connected while the dialog was open: the pick is not taken.
    HttpApi::batchIdsList.clear();
    // The first refusal is dropped from the record, so the list compared below holds the second
    // one alone.
    ToastService::clearRecord();
    QPointer<WidgetDialog> dialog = AddPrinterWithoutConnect::show(&window);
    ASSERT_TRUE(dialog);
    auto *page = qobject_cast<AddPrinterWithoutConnect *>(dialog->frame()->params().content);
    page->setModel(QStringLiteral("QR-80"));
    // The batch fills after the dialog opened, so the check made by show() has already passed and
    // confirm() has to check again.
    HttpApi::batchIdsList = {7};
    page->confirm();
    ASSERT_TRUE(testsupport::waitIdle()); // queued stream events
    EXPECT_TRUE(announced->isEmpty());
    EXPECT_EQ(ToastService::toasts(), QStringList{refusal});
    // The batch list is static and outlives the test, so it is emptied for the next one.
    HttpApi::batchIdsList.clear();
}

} // namespace

STORE_INSTANTIATE(ModelConfigTest);
