#pragma once
// A titled section box: a border whose top line is interrupted by the title.
#include <QWidget>

class QVBoxLayout;

class Panel : public QWidget {
    Q_OBJECT
public:
    // title is shown as given (callers pass a translated text); lightBlue is the look for
    // panels placed inside dialogs. The panel takes ownership of child.
    Panel(const QString &title, QWidget *child, bool lightBlue = false, QWidget *parent = nullptr);
    QString title() const { return _title; }
    bool lightBlue() const { return _lightBlue; }
    QWidget *child() const { return _child; }
    // The rectangle of the border and of the title strip, in widget coordinates.
    QRectF borderRect() const;
    QRectF titleRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();
    QString _title;
    QWidget *_child;
    bool _lightBlue;
    QVBoxLayout *_layout;
};
