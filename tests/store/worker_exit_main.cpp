// A program whose store worker is still closing its connection when main() returns: its
// shutdown takes a while and then uses Qt's database support. It prints "closed" once it has.
#include "orm/db_worker.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    {
        orm::DbWorker worker(QStringLiteral("ending-worker"), [] {
            QThread::msleep(300);
            (void)QSqlDatabase::contains(QStringLiteral("none"));
            std::puts("closed");
            std::fflush(stdout);
        });
    }
    return 0;
}
