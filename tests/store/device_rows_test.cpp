// Letting a device list go: the rows of a list are released once its last holder lets it go,
// wherever that release runs, and a holder that still has the rows keeps them whole.
#include "orm/device_rows.h"

#include "support/await_task.h"

#include <gtest/gtest.h>

namespace {

// A list of `count` devices whose names all share the one text `name`.
device_rows::DeviceList listNamed(const QString &name, qsizetype count)
{
    device_rows::DeviceList list;
    for (qsizetype i = 0; i < count; ++i) {
        orm::TbDevice d;
        d.id = i + 1;
        d.name = name;
        d.sn = QStringLiteral("SN%1").arg(i);
        list.devices.append(d);
    }
    return list;
}

// Whether no row holds the text any more.
bool released(const QString &name)
{
    return testsupport::waitUntil([&name] { return name.isDetached(); });
}

class DeviceRowsRelease : public ::testing::TestWithParam<qsizetype> {};

TEST_P(DeviceRowsRelease, TheLastHolderLettingGoReleasesEveryRow)
{
    const QString name = QStringLiteral("Printer").repeated(2); // a text of its own, not a literal
    {
        device_rows::DeviceList list = listNamed(name, GetParam());
        ASSERT_FALSE(name.isDetached());
    }
    EXPECT_TRUE(released(name)) << "a list that went left rows behind";

    device_rows::DeviceList kept = listNamed(name, GetParam());
    kept = listNamed(QStringLiteral("other"), GetParam()); // a load replacing the list before it
    EXPECT_TRUE(released(name)) << "the replaced list left rows behind";
    EXPECT_EQ(kept.devices.size(), GetParam());
    EXPECT_EQ(kept.devices.value(0).name, QStringLiteral("other"));
}

TEST_P(DeviceRowsRelease, AHolderThatStillHasTheRowsKeepsThemWhole)
{
    const QString name = QStringLiteral("Printer").repeated(2);
    device_rows::DeviceList second;
    {
        device_rows::DeviceList first = listNamed(name, GetParam());
        second = first; // a copy: the rows are shared
        first = device_rows::DeviceList();
    }
    ASSERT_EQ(second.devices.size(), GetParam());
    for (qsizetype i = 0; i < second.devices.size(); ++i) {
        ASSERT_EQ(second.devices[i].name, name) << i;
        ASSERT_EQ(second.devices[i].sn, QStringLiteral("SN%1").arg(i)) << i;
    }
    EXPECT_FALSE(name.isDetached());
    second = device_rows::DeviceList();
    EXPECT_TRUE(released(name));
}

// A short list and a long one: they are let go on different paths.
INSTANTIATE_TEST_SUITE_P(Lengths, DeviceRowsRelease, ::testing::Values(qsizetype(3), qsizetype(5000)));

} // namespace
