// The operation log page: the rows in database order with their local time, the title alone
// for an empty or unreadable log.
#include "device_tools/logs/logs.h"

#include "pages_fixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QListView>
#include <QScrollBar>

namespace {

qint64 localMillis(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::LocalTime).toMSecsSinceEpoch();
}

class LogsPageTest : public PagesTest {
protected:
    void insert(qint64 id, const QString &user, const QString &content, qint64 createdAt)
    {
        AppDatabase *db = testsupport::await(GlobalDB::instance().database());
        LogsEntity row;
        row.id = id;
        row.user = user;
        row.content = content;
        row.createdAt = createdAt;
        testsupport::await(db->logsDao().insertItem(row));
    }
    QStringList shownLines(const Logs &page)
    {
        QStringList out;
        for (int r = 0; r < page.model()->rowCount(); ++r)
            out << page.model()->index(r).data().toString();
        return out;
    }
};

TEST_F(LogsPageTest, RowsInDatabaseOrderWithTheirLocalTime)
{
    // Newest first by time, but the database hands them out by id: the page keeps that order.
    insert(2, "admin", " create g1 group", localMillis(2024, 3, 5, 14, 7));
    insert(9, "admin", "switch ja_JP", localMillis(2023, 11, 20, 9, 5));
    insert(4, "lee", "deleted", localMillis(2025, 1, 1, 0, 0));
    Logs page;
    page.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.loaded(); }));
    EXPECT_EQ(shownLines(page), QStringList({"Recent operations", "2024-3-05 14:07    admin     create g1 group",
                                             "2025-1-01 00:00    lee    deleted", "2023-11-20 09:05    admin    switch ja_JP"}));
    // Time, user and content are apart: each has its column.
    const QModelIndex line = page.model()->index(3);
    EXPECT_EQ(line.data(LogsListModel::TimeRole).toString(), "2023-11-20 09:05");
    EXPECT_EQ(line.data(LogsListModel::UserRole).toString(), "admin");
    EXPECT_EQ(line.data(LogsListModel::ContentRole).toString(), "switch ja_JP");
    const QFont font = line.data(Qt::FontRole).value<QFont>();
    EXPECT_GT(LogsLineDelegate::userColumn(font), QFontMetrics(font).horizontalAdvance("2023-11-20 09:05"));
    EXPECT_GT(LogsLineDelegate::contentColumn(font) - LogsLineDelegate::userColumn(font),
              QFontMetrics(font).horizontalAdvance("admin"));
    EXPECT_TRUE(reported.isEmpty());
}

TEST_F(LogsPageTest, AnEmptyLogShowsTheTitleAlone)
{
    Logs page;
    page.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.loaded(); }));
    EXPECT_EQ(shownLines(page), QStringList({"Recent operations"}));
    // Nothing to scroll: no scroll bar standing beside the title.
    QApplication::processEvents();
    EXPECT_FALSE(page.listView()->verticalScrollBar()->isVisible());
}

TEST_F(LogsPageTest, EachShowReadsTheLogAsItIsNow)
{
    insert(1, "admin", "first", localMillis(2024, 3, 5, 14, 7));
    Logs page;
    page.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.loaded(); }));
    const QPersistentModelIndex firstLine = page.model()->index(1);
    insert(2, "admin", "second", localMillis(2024, 3, 5, 14, 8));
    // The navigation keeps the page: hidden while another entry is shown, then shown again.
    page.hide();
    page.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.logs().size() == 2; })) << "the row written meanwhile";
    EXPECT_EQ(shownLines(page).last(), "2024-3-05 14:08    admin    second");
    EXPECT_TRUE(firstLine.isValid()) << "the lines shown before stay; the new one is added after them";
    EXPECT_EQ(firstLine.row(), 1);
}

TEST_F(LogsPageTest, AnUnreadableDatabaseIsReportedAndTheTitleShown)
{
    // A folder where the database file should be: it cannot be opened.
    ASSERT_TRUE(QDir().mkpath(programDir.file("databases/app.db")));
    Logs page;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !reported.isEmpty(); }));
    EXPECT_FALSE(page.loaded());
    EXPECT_EQ(shownLines(page), QStringList({"Recent operations"}));
}

} // namespace
