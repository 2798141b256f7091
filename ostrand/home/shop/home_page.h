#pragma once
// The screen of route "home_shop": the sales screen of a weighing scale. A top bar with the
// scale's tare and net weight, unit-price and total-price cells and the clock; the (empty)
// product area over a letter keyboard; the PLU search line over the keypad, whose keys search,
// filter, lock, print and drive the scale (tare, zero) through the scale channel. The shutdown
// image closes the screen.
#include "home/shop/home_bloc.h"
#include "home/shop/home_keyboard.h"

#include <QList>
#include <QPushButton>
#include <QWidget>

class QLabel;

// One key of either keyboard: a label (one or two lines) and an optional smaller second line.
class HomeKey : public QPushButton {
    Q_OBJECT
public:
    enum class Look { digit, function, toggle, letter };
    HomeKey(QString label, std::optional<QString> secondLine, double fontSize, Look look, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool selected() const { return _selected; }
    Look look() const { return _look; }
    QString label() const { return _label; }

private:
    void restyle();
    QString _label;
    Look _look;
    bool _selected = false;
};

class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    HomeBloc *bloc() const { return _bloc; }
    HomeTickerBloc *tickerBloc() const { return _ticker; }
    // The keypad key in row and column (both from 0), or nullptr.
    HomeKey *keypadKey(int row, int column) const;
    // The letter key with that label, or nullptr.
    HomeKey *letterKey(const QString &label) const;
    QLabel *tareText() const { return _tareValue; }
    QLabel *netText() const { return _netValue; }
    QLabel *tareUnitText() const { return _tareUnit; }
    QLabel *netUnitText() const { return _netUnit; }
    QLabel *clockText() const { return _clock; }
    QLabel *searchText() const { return _search; }
    // The letter keyboard (hidden by its "↓" key, shown again by a tap on the search line).
    QWidget *letterBoard() const { return _letterBoard; }
    QPushButton *shutdownButton() const { return _shutdown; }

    // What a keypad key does.
    void press(const KeyboardComponent &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildTopBar();
    QWidget *buildLetters();
    QWidget *buildKeypad();
    QWidget *weightCell(const QString &first, const QString &second, QLabel **value, QLabel **unit);
    void render(const HomeState &state);
    void renderClock(const HomeTickerState &state);

    HomeBloc *_bloc;
    HomeTickerBloc *_ticker;
    QList<QList<HomeKey *>> _keypad;
    QList<HomeKey *> _letters;
    QLabel *_tareValue = nullptr;
    QLabel *_tareUnit = nullptr;
    QLabel *_netValue = nullptr;
    QLabel *_netUnit = nullptr;
    QLabel *_clock = nullptr;
    QLabel *_search = nullptr;
    QWidget *_letterBoard = nullptr;
    QPushButton *_shutdown = nullptr;
};
