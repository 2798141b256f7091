#pragma once
// The choice controls: SelectWidget (labelled drop-down list), FixedSelectWidget (the same with
// fixed sizes) and FuzzySearchWidget (model picker with a search field).
#include "ui_kit/design_size.h"

#include <QColor>
#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class SvgIcon;

// One choice: the text shown and the page's own value. Choices are compared by value: numbers
// by their numeric value, anything else only with a value of the same type ("9600" is not 9600).
struct SelItem {
    QString label;
    QVariant value;
};

// The pop-up list of a select list or the picker's card. It closes on a tap outside it.
//
// As a card (the model picker) it is drawn as the kit's cards are: white, rounded, framed and
// lifted by a soft shadow. The shadow lies in a margin of the window around the card, over a
// picture of what lies beneath taken when the card opens (a see-through window would black out
// on a display without a compositor); a tap in that margin is a tap outside the card.
class ChoicePopup : public QFrame {
    Q_OBJECT
public:
    explicit ChoicePopup(QWidget *parent = nullptr, bool card = false);
    QListWidget *list() const { return _list; }
    // Picks the entry at row as if it had been tapped.
    void choose(int row);
    // The card's own rectangle within the window (all of it for a plain list).
    QRect cardRect() const;
    // Places the card (not its shadow margin) of the given size at a point on the screen.
    void placeCard(const QPoint &globalTopLeft, const QSize &size);

    static constexpr int shadowMargin = 10;
    static constexpr int cardRadius = 8;

signals:
    void chosen(int row);
    // Closed without a choice.
    void dismissed();

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QListWidget *_list;
    bool _choosing = false;
    bool _card;
    QPixmap _beneath;
};

bool sameChoiceValue(const QVariant &a, const QVariant &b);

struct BoxDecoration {
    QColor fill = Qt::white;
    QColor border = QColor::fromRgba(0xFF9E9E9E);
    double borderWidth = 1;
    double radius = 0;
};

struct SelectWidgetParams {
    QList<SelItem> items;
    std::optional<QVariant> value;        // none: no choice
    std::optional<QString> label;         // caption, shown as given followed by " :"
    Dim labelWidth = 120;
    Dim width = 210;
    Dim height = 35;                      // also the distance from the box's top to the list
    std::optional<BoxDecoration> decoration;
    QWidget *prefix = nullptr;            // shown before the label in the box (owned)
    bool disabled = false;
    std::function<void(const QVariant &)> onChange;
};

class SelectWidget : public QWidget {
    Q_OBJECT
public:
    explicit SelectWidget(SelectWidgetParams params, QWidget *parent = nullptr);
    ~SelectWidget() override;

    // Rebuilds the control from new parameters (a page's redraw).
    void setParams(SelectWidgetParams params);
    // The same parameters with another current value.
    void setValue(std::optional<QVariant> value);
    const SelectWidgetParams &params() const { return _params; }

    // Sets the shown label from the current value (every redraw runs it).
    void initTitle();

    QString shownLabel() const { return _shownLabel; }
    bool isOpen() const { return _open; }
    std::optional<QVariant> selectedValue() const { return _selected; }
    QWidget *box() const { return _box; }
    QLabel *captionLabel() const { return _caption; }
    // The open list, or nullptr.
    ChoicePopup *popup() const { return _popup; }
    // Opens the list as a tap on the box does; answers whether it opened.
    bool openList();

protected:
    struct Look {
        bool fixed = false;
        int captionWidth = 0;
        int boxWidth = 0;
        int boxHeight = 0;
        int paddingLeft = 10;
        int paddingRight = 5;
        int textWidth = 0;
        bool elide = true;
        int listOffsetY = 0;
        int entryHeight = 20;
        int entryTextWidth = 0;
        bool openable = true;
        QString captionSuffix = QStringLiteral(" :");
    };
    SelectWidget(SelectWidgetParams params, bool fixed, QWidget *parent, int fixedCaptionWidth = 100);
    Look look() const;
    Look fitToTexts(Look l) const;
    static Look fixedLook();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void redraw();
    void onChosen(int row);
    void onDismissed();

    SelectWidgetParams _params;
    bool _fixed = false;
    int _fixedCaptionWidth = 100; // the fixed look's caption, or the form's wider caption column
    QString _shownLabel;
    bool _open = false;
    std::optional<QVariant> _selected;
    QLabel *_caption = nullptr;
    QWidget *_box = nullptr;
    QLabel *_text = nullptr;
    SvgIcon *_arrow = nullptr;
    QPointer<ChoicePopup> _popup;
};

// The select row of the text print test page: caption 100 wide followed by "：", a box 170 by
// 30 that can always be opened, entries 48 high. labelWidth, width, height and disabled are
// not used. A form whose rows share a wider caption column (so that their boxes line up) gives
// its width as `captionWidth`.
class FixedSelectWidget : public SelectWidget {
    Q_OBJECT
public:
    explicit FixedSelectWidget(SelectWidgetParams params, QWidget *parent = nullptr);
    FixedSelectWidget(SelectWidgetParams params, int captionWidth, QWidget *parent = nullptr);
};

namespace fuzzy_search {
// The items whose value, in lower case, contains the search text in lower case; all items when
// the text is empty. Order is kept and the number is not limited.
QList<SelItem> filterItems(const QList<SelItem> &items, const QString &searchText);
} // namespace fuzzy_search

struct FuzzySearchWidgetParams {
    QList<SelItem> items;                 // the value of each item (a text) is shown and searched
    Dim width = 210;
    Dim labelWidth = 130;
    Dim height = 35;
    std::function<void(const QString &)> onSelect;
};

class FuzzySearchWidget : public QWidget {
    Q_OBJECT
public:
    explicit FuzzySearchWidget(FuzzySearchWidgetParams params, QWidget *parent = nullptr);
    ~FuzzySearchWidget() override;
    void setItems(QList<SelItem> items);

    bool isOpen() const { return _open; }
    QString searchText() const { return _search; }
    std::optional<QString> chosenText() const { return _chosen; }
    QWidget *box() const { return _box; }
    // While open: the card, its search field and its list.
    ChoicePopup *card() const { return _card; }
    QLineEdit *searchField() const { return _searchField; }
    // The values listed for the current search text.
    QStringList listedValues() const;
    // A tap on the box: opens or closes the card.
    void toggle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openCard();
    void closeCard();
    void refill();
    void redraw();

    FuzzySearchWidgetParams _params;
    bool _open = false;
    QString _search;
    std::optional<QString> _chosen;
    QLabel *_caption;
    QWidget *_box;
    QLabel *_text;
    SvgIcon *_arrow;
    QPointer<ChoicePopup> _card;
    QPointer<QLineEdit> _searchField;
};
