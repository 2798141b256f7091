#pragma once
// The automatic settings page: one row of buttons, each opening a tool dialog with fresh
// state (broadcast network setting, self test, QR setting codes, logo setting). The page keeps
// no settings and sends nothing itself.
#include <QList>
#include <QWidget>

class InsButton;
class _AutoSetState;

class AutoSet : public QWidget {
    Q_OBJECT
public:
    explicit AutoSet(QWidget *parent = nullptr);
    // The buttons, left to right.
    QList<InsButton *> buttons() const;

private:
    _AutoSetState *_state;
};
