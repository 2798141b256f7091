#pragma once
// The device list page over the simulated service and a real store: a logged-in account, the
// page on a shown window, and helpers for the result dialog the page opens.
#include "devices/device_list/device_list_page.h"
#include "devices/device_list/device_list_state.h"
#include "devices/device_list/device_table.h"

#include "ui_kit/design_size.h"
#include "ui_kit/widget_dialog.h"

#include "devices_core/devices_fixture.h"
#include "support/idle.h"

#include "ui_kit/info_list.h"
#include "ui_kit/ins_button.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QMouseEvent>
#include <QTableView>

namespace devicestest {

class DeviceListTest : public DevicesTest {
protected:
    void SetUp() override
    {
        DevicesTest::SetUp();
        DesignSize::setWindowSize(QSize(1920, 1080));
        device_list::_selectedIds.clear();
        device_list::dialogTextList.clear();
        HttpApi::printerAllList.clear();
        login("1,3,4");
    }
    void TearDown() override
    {
        closeDialogs();
        page.reset();
        window.reset();
        EXPECT_TRUE(testsupport::waitIdle());
        device_list::_selectedIds.clear();
        device_list::dialogTextList.clear();
        DevicesTest::TearDown();
    }

    // The account as the store holds it (the actions read it again from there) and as the
    // login keeps it.
    void login(const QString &groupIds, qint64 addDel = 1, qint64 type = orm::user_type::admin)
    {
        orm::UserUpdateInput change;
        change.userName = orm::setText(QStringLiteral("operator"));
        change.type = orm::setInt(type);
        change.addDelFlag = orm::setInt(addDel);
        change.editFlag = orm::setInt(1);
        change.groupIds = orm::setText(groupIds);
        auto users = store()->user();
        orm::setCurrentUser(await(users.update(change, orm::UserWhereUniqueInput{1})));
    }

    // The page on a shown window, after its first load.
    DeviceList *open()
    {
        window = std::make_unique<QWidget>();
        window->resize(1600, 900);
        page = std::make_unique<DeviceList>(window.get());
        page->resize(1600, 900);
        window->show();
        reloaded(0);
        return page.get();
    }
    // Waits until the page has finished more than `before` loads and nothing it started runs.
    void reloaded(int before)
    {
        EXPECT_TRUE(testsupport::waitUntil([&] { return page->finishedLoads() > before; }));
        EXPECT_TRUE(testsupport::waitIdle());
    }
    // Waits for the page's next finished action (connect, disconnect, one-key) and its reload.
    void finished(int before)
    {
        EXPECT_TRUE(testsupport::waitUntil([&] { return page->finishedActions() > before; }, std::chrono::seconds(20)));
        EXPECT_TRUE(testsupport::waitIdle(std::chrono::seconds(20)));
    }

    // A stored USB device of group 1 for a simulated device.
    orm::TbDevice storedUsb(const zuno_sim::DeviceSpec &spec, const QString &name, std::optional<qint64> updateTime = {})
    {
        orm::TbDevice row;
        row.groupId = 1;
        row.name = name;
        row.model = QString::fromStdString(spec.model);
        row.interface = 0;
        row.sn = QString::fromStdString(spec.sn);
        row.updateTime = updateTime;
        return storeDevice(row);
    }
    // Simulated USB devices with stored rows, in group 1.
    QList<orm::TbDevice> usbDevices(std::initializer_list<std::pair<const char *, const char *>> idModels)
    {
        QList<orm::TbDevice> rows;
        for (const auto &[id, model] : idModels) {
            const auto spec = simUsb(id, model);
            sim.addDevice(spec);
            rows.append(storedUsb(spec, QString::fromLatin1("printer ") + id));
        }
        return rows;
    }

    device_list::GroupAbleDataTable *table() const { return page->table(); }
    int rowIndex(qint64 deviceId) const
    {
        for (int i = 0; i < table()->deviceRowCount(); ++i)
            if (table()->deviceItem(i)->deviceRecord.id == deviceId)
                return i;
        return -1;
    }
    void tick(qint64 deviceId)
    {
        const int row = rowIndex(deviceId);
        ASSERT_GE(row, 0) << "device " << deviceId << " is not shown";
        click(table()->view()->viewport(), table()->tickBoxRect(row).center());
        ASSERT_TRUE(testsupport::waitIdle());
    }
    // Ticks and connects the devices with the page's button.
    void connectTicked(const QList<qint64> &ids)
    {
        for (qint64 id : ids)
            tick(id);
        const int before = page->finishedActions();
        page->connectButton()->click();
        finished(before);
    }

    // A left click (press and release) at a point of the widget, as the window system sends it.
    static void click(QWidget *widget, QPoint at)
    {
        const QPointF local(at);
        const QPointF global(widget->mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }

    static QList<AlertToast *> dialogs()
    {
        QList<AlertToast *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<AlertToast *>(w); d && d->isVisible())
                out.append(d);
        return out;
    }
    // The rows of the one result dialog that is open (fails when none or several are).
    static QList<InfoItem> dialogItems()
    {
        const auto open = dialogs();
        EXPECT_EQ(open.size(), 1);
        if (open.size() != 1)
            return {};
        auto *list = qobject_cast<InfoList *>(open.first()->content());
        EXPECT_NE(list, nullptr);
        return list ? list->items() : QList<InfoItem>{};
    }
    static void closeDialogs()
    {
        for (AlertToast *d : dialogs())
            d->closeButton()->click();
        EXPECT_TRUE(testsupport::waitIdle());
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<DeviceList> page;
};

} // namespace devicestest
