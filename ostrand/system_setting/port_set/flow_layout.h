#pragma once
// A layout that sets its items side by side in their order and starts a new line when the
// next one would not fit in the width; items keep their preferred sizes. Lines are
// horizontalSpacing apart sideways and verticalSpacing apart downwards. Its height follows
// the width it is given (height for width), so a row of buttons wraps within its page.
#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
public:
    FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    int horizontalSpacing() const { return _horizontal; }
    int verticalSpacing() const { return _vertical; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in rect (only works out the height unless apply); answers the height
    // used, margins included.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _horizontal;
    int _vertical;
};
