#pragma once
// Writing operation-log lines for the logged-in operator (orm::currentUser()).
//   insertItem(text)        logs "content:" and the text, opens the database if needed and
//                           starts the insert of {operator's name, text, now in ms}; raises when
//                           nobody is logged in or the database cannot be opened
//   successLog(text)        starts insertItem and returns at once (failures reach the error hook)
//   dataBaseLog(kind, name) the line for a created or edited entity: " " + "create/edit" + " " +
//                           name + " " + the kind's text (1 group, 2 user, 3 printer), translated;
//                           started like successLog
#include <QCoro/QCoroTask>
#include <QString>

class LogsCode {
public:
    LogsCode() = delete;
    enum Kind { group = 1, user = 2, printer = 3 };

    static QCoro::Task<void> insertItem(QString text);
    static void successLog(const QString &text);
    static void dataBaseLog(int kind, const QString &name);
    // The text dataBaseLog writes.
    static QString dataBaseLogText(int kind, const QString &name);
};
