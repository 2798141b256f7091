/*
 * Inspects the visible windows of a running Qt program and lists texts that do not fit, widgets
 * that stick out or overlap, and dialogs that are badly placed or dimmed. checkWindows makes one
 * Checker, which checks each window as a whole and then walks down its visible widgets, testing
 * text first and geometry after it. Problems are collected in one list, each with a name built by
 * describe. Sizes are read as they stand, so layouts must have settled before the call. The screen
 * image serves just the brightness checks and has to share the origin of the global coordinates.
 */
#include "layout_check.h"

#include "ui_kit/ins_button.h"
#include "ui_kit/select_widget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace tour {
namespace {

constexpr int kTolerance = 1; // a pixel of rounding is not an overflow

// Keeps a report on one line and the text at 40 characters at most: 41 characters become the first
// 39 and an ellipsis, while 40 stay as they are.
QString shortText(QString text)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.size() > 40 ? text.left(39) + QStringLiteral("…") : text;
}

// An empty input is named by its hint, since that is what can be seen in it. Other widget classes
// give an empty text, which describe leaves out.
QString widgetText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    return {};
}

// True when the widget lies inside the scrolled content of a scroll area (below `top`): there
// it may reach beyond the visible part, which the operator scrolls to.
bool insideScrolledContent(const QWidget *widget, const QWidget *top)
{
    // Looks for a scroll area's viewport among the ancestors, known by Qt's object name and by
    // having the area as its parent. The search starts at the parent, so the viewport itself does
    // not count as scrolled content.
    for (const QWidget *w = widget->parentWidget(); w && w != top; w = w->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) && w->objectName() == QLatin1String("qt_scrollarea_viewport"))
            return true;
    return false;
}

// Accepts the single ellipsis character as well as three dots, as either may have been used to
// shorten the text.
bool isElided(const QString &text) { return text.endsWith(QStringLiteral("…")) || text.endsWith(QStringLiteral("...")); }

// The width of the widest line, because horizontalAdvance would measure a text with line breaks as
// one long line.
int advance(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Follows QLabel's own rule: AutoText counts as rich when Qt::mightBeRichText says so. Measuring
// markup as plain text would count its tags as width.
bool isRichText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
           || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// The room a tab asks for is only told to the bar's own subclasses.
struct TabBarAccess : QTabBar {
    using QTabBar::tabSizeHint;
};

// Made for a single run. It owns neither the windows nor the widgets it looks at, and a null main
// window just turns off the comparisons with it.
class Checker {
public:
    Checker(QWidget *mainWindow, const QImage &screen) : _main(mainWindow), _screen(screen) {}

    QList<Finding> run()
    {
        // The windows are gathered before the checks start. Hidden, minimised and zero-sized ones
        // have no layout worth judging.
        QList<QWidget *> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->isMinimized() && w->width() > 0 && w->height() > 0)
                windows << w;
        for (QWidget *window : windows) {
            // The main window is spared the checks of whole windows, but its widgets are walked
            // like those of the others.
            if (auto *dialog = qobject_cast<QDialog *>(window))
                checkDialog(dialog);
            else if (window != _main)
                checkOtherWindow(window);
            walk(window, window);
        }
        return _findings;
    }

private:
    void fail(const QWidget *widget, const QString &problem) { _findings.append({describe(widget), problem}); }

    void walk(QWidget *widget, QWidget *window)
    {
        checkText(widget);
        // The window itself has no parent area to be measured against.
        if (widget != window) {
            checkInsideParent(widget, window);
        }
        checkLayoutSiblings(widget);
        if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
            checkScrollArea(area, window);
        for (QObject *child : widget->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            // Child windows are skipped because run() meets them as top-level widgets and would
            // report them twice. Skipping a hidden or covered widget skips everything below it
            // too.
            if (!w || w->isWindow() || !w->isVisible() || coveredBySibling(w))
                continue;
            walk(w, window);
        }
    }

    // A page under the one stacked over it (the login page under the main page) is not seen.
    static bool coveredBySibling(const QWidget *widget)
    {
        // Qt keeps the children in stacking order with the topmost last, so only siblings after
        // the widget can lie over it.
        const QObjectList &siblings = widget->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget *>(widget)) + 1; i < siblings.size(); ++i) {
            const auto *above = qobject_cast<const QWidget *>(siblings[i]);
            // The sibling must fill its background and cover the whole widget. A transparent or
            // partly covering one leaves something to see, so the widget is still checked.
            if (above && !above->isWindow() && above->isVisible() && above->autoFillBackground()
                && above->geometry().contains(widget->geometry()))
                return true;
        }
        return false;
    }

    // --- Texts ---------------------------------------------------------------------------

    void checkText(QWidget *widget)
    {
        // The order matters, since the first match wins: QHeaderView is itself a QAbstractItemView
        // and has to be asked for first, or headers would be checked as cells. InsButton likewise
        // precedes the general buttons because its room depends on its own padding.
        if (auto *label = qobject_cast<QLabel *>(widget))
            checkLabel(label);
        else if (auto *button = qobject_cast<InsButton *>(widget))
            checkInsButton(button);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            checkButton(button);
        else if (auto *edit = qobject_cast<QLineEdit *>(widget))
            checkHint(edit);
        else if (auto *tabs = qobject_cast<QTabBar *>(widget))
            checkTabs(tabs);
        else if (auto *header = qobject_cast<QHeaderView *>(widget))
            checkHeader(header);
        else if (auto *view = qobject_cast<QAbstractItemView *>(widget))
            checkCells(view);
        // Stands outside the chain, so a select is checked for its choices whatever the chain made
        // of it.
        if (auto *select = qobject_cast<SelectWidget *>(widget))
            checkChoices(select);
    }

    void checkLabel(QLabel *label)
    {
        const QString text = label->text();
        // A label that shows a picture has no text to be cut, and blanks alone cannot be seen.
        if (text.trimmed().isEmpty() || label->pixmap().isNull() == false)
            return;
        const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        if (isElided(text) && !label->toolTip().isEmpty() && !isElided(label->toolTip()))
            return; // data shortened on purpose, the whole text in its tooltip
        // The length test lets a bare "..." pass, as it may be the whole text.
        if (isElided(text) && text.size() > 3) {
            fail(label, QStringLiteral("text is elided without the whole text in a tooltip"));
            return;
        }
        if (label->wordWrap() || isRichText(label)) {
            // For wrapped text the width is given, so height is what can run out. The height check
            // is limited to labels with word wrap; rich text without it is measured in width
            // below.
            const int needed = label->heightForWidth(label->width());
            if (label->wordWrap() && needed > label->height() + kTolerance)
                fail(label, QStringLiteral("wrapped text needs %1 px more height").arg(needed - label->height()));
            if (!label->wordWrap()) {
                // Markup is laid out in a document of its own to learn its natural width. The
                // document margin is set to 0 because the default one would be added to the text,
                // and rounding up avoids losing part of a pixel.
                QTextDocument doc;
                doc.setDefaultFont(label->font());
                doc.setDocumentMargin(0);
                doc.setHtml(text);
                const int w = int(std::ceil(doc.idealWidth()));
                if (w > room.width() + kTolerance)
                    fail(label, QStringLiteral("text is cut by %1 px").arg(w - room.width()));
            }
            return;
        }
        // QLabel's indent is negative when unset and must not shrink the result: -1 adds 0, 8 adds
        // 8.
        const int w = advance(label->font(), text) + label->indent() * (label->indent() > 0 ? 1 : 0);
        if (w > room.width() + kTolerance)
            fail(label, QStringLiteral("text is cut by %1 px").arg(w - room.width()));
        const QFontMetrics metrics(label->font());
        // One more line than there are line breaks. With a font height of 16, two lines need 32
        // px: 30 px of room still pass, 29 px are reported as 3 px short.
        const int h = metrics.height() * int(text.count(QLatin1Char('\n')) + 1);
        if (h > room.height() + 2 * kTolerance)
            fail(label, QStringLiteral("text is cut by %1 px in height").arg(h - room.height()));
    }

    void checkInsButton(InsButton *button)
    {
        const QString text = button->text();
        if (text.isEmpty())
            return;
        // The padding is taken off both sides. A button 100 px wide with a padding of 10 has 80 px
        // of room: a caption of 81 px passes, one of 82 px is reported as cut by 2 px.
        const int room = button->width() - 2 * button->captionPadding();
        const int w = advance(button->font(), text);
        if (w > room + kTolerance)
            fail(button, QStringLiteral("caption is cut by %1 px (%2 px room)").arg(w - room).arg(room));
        const int h = QFontMetrics(button->font()).height();
        if (h > button->height() + kTolerance)
            fail(button, QStringLiteral("caption is cut by %1 px in height").arg(h - button->height()));
    }

    void checkButton(QAbstractButton *button)
    {
        if (button->text().isEmpty())
            return;
        // The size hint already holds what the style adds around the caption, such as frame and
        // icon, so it is compared with the full width instead of the text alone.
        const QSize hint = button->sizeHint();
        if (hint.width() > button->width() + kTolerance)
            fail(button, QStringLiteral("caption is cut by %1 px").arg(hint.width() - button->width()));
        const int h = QFontMetrics(button->font()).height();
        if (h > button->height() + kTolerance)
            fail(button, QStringLiteral("caption is cut by %1 px in height").arg(h - button->height()));
    }

    void checkHint(QLineEdit *edit)
    {
        // The hint is visible only while the input is empty; with text in it there is nothing to
        // judge.
        if (!edit->text().isEmpty() || edit->placeholderText().isEmpty())
            return;
        const QMargins margins = edit->textMargins();
        // QLineEdit keeps 2 px on each side of its text inside the frame.
        const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
        // The 4 are the 2 px per side named above. With 200 px of contents, no text margins and a
        // frame of 1 px, 200 - 4 - 2 leaves 194 px for the hint.
        const int room = edit->contentsRect().width() - margins.left() - margins.right() - 4 - 2 * frame;
        const int w = advance(edit->font(), edit->placeholderText());
        if (w > room + kTolerance)
            fail(edit, QStringLiteral("input hint is cut by %1 px").arg(w - room));
    }

    void checkTabs(QTabBar *tabs)
    {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            const int needed = static_cast<TabBarAccess *>(tabs)->tabSizeHint(i).width();
            const int has = tabs->tabRect(i).width();
            if (needed > has + kTolerance)
                _findings.append({describe(tabs) + QStringLiteral(" tab \"%1\"").arg(shortText(tabs->tabText(i))),
                                  QStringLiteral("tab caption is cut by %1 px").arg(needed - has)});
            const QRect r = tabs->tabRect(i);
            // A tab beyond the edge is acceptable when the bar has scroll buttons, because it can
            // be brought into view. Without them it is out of reach.
            if (r.right() > tabs->width() + kTolerance && !tabs->usesScrollButtons())
                _findings.append({describe(tabs) + QStringLiteral(" tab \"%1\"").arg(shortText(tabs->tabText(i))),
                                  QStringLiteral("tab reaches %1 px outside its bar").arg(r.right() - tabs->width())});
        }
    }

    void checkHeader(QHeaderView *header)
    {
        QAbstractItemModel *model = header->model();
        if (!model)
            return;
        const int count = header->orientation() == Qt::Horizontal ? model->columnCount() : model->rowCount();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < count; ++i) {
            // A hidden or collapsed section shows no caption that could be cut.
            if (header->isSectionHidden(i) || header->sectionSize(i) <= 0)
                continue;
            const QString text = model->headerData(i, header->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            QFont font = header->font();
            const QVariant f = model->headerData(i, header->orientation(), Qt::FontRole);
            // The model may give a section its own font, for instance a bold one that needs more
            // room. An unset role does not convert to a font, and the header's font stays in use.
            if (f.canConvert<QFont>())
                font = f.value<QFont>();
            const int needed = advance(font, text) + 2 * margin;
            const int has = header->sectionSize(i);
            if (needed > has + kTolerance)
                _findings.append({describe(header) + QStringLiteral(" header \"%1\"").arg(shortText(text)),
                                  QStringLiteral("header caption is cut by %1 px").arg(needed - has)});
        }
    }

    void checkCells(QAbstractItemView *view)
    {
        QAbstractItemModel *model = view->model();
        if (!model)
            return;
        // At most 200 rows are looked at, which bounds the time spent on a large model.
        const int rows = std::min(model->rowCount(view->rootIndex()), 200);
        const int columns = model->columnCount(view->rootIndex());
        const QRect visible = view->viewport()->rect();
        // The space that Qt's own item drawing leaves at each side of a cell's text.
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const QModelIndex index = model->index(r, c, view->rootIndex());
                const QRect cell = view->visualRect(index);
                // Cells scrolled out of view are passed over, so the result depends on the current
                // scroll position.
                if (!cell.isValid() || !visible.intersects(cell))
                    continue;
                if (view->indexWidget(index))
                    continue; // a widget of its own, checked as a widget
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                QFont font = view->font();
                const QVariant f = index.data(Qt::FontRole);
                if (f.canConvert<QFont>())
                    font = f.value<QFont>();
                QStyleOptionViewItem option;
                option.initFrom(view);
                option.font = font;
                option.rect = cell;
                // The delegate is asked with the real cell rectangle and font, so that a wrapping
                // delegate can tell the height needed at this width.
                const QSize wanted = view->itemDelegateForIndex(index)->sizeHint(option, index);
                const int needed = std::max(advance(font, text) + 2 * margin, 0);
                // A cut text is accepted when the tooltip repeats it in full, as the operator can
                // still read it. A tooltip with other words does not excuse the cut.
                const bool dataWithTip = index.data(Qt::ToolTipRole).toString() == text;
                const QString where = describe(view) + QStringLiteral(" cell %1,%2 \"%3\"").arg(r).arg(c).arg(shortText(text));
                // A view that wraps its text is also excused as long as the wrapped height fits.
                // The setting is read as a property because the base class has no getter for it; a
                // view without it yields false.
                if (needed > cell.width() + kTolerance && !dataWithTip && !(view->property("wordWrap").toBool() && wanted.height() <= cell.height()))
                    _findings.append({where, QStringLiteral("cell text is cut by %1 px").arg(needed - cell.width())});
                if (wanted.height() > cell.height() + kTolerance)
                    _findings.append({where, QStringLiteral("cell text is cut by %1 px in height").arg(wanted.height() - cell.height())});
            }
        }
    }

    void checkChoices(SelectWidget *select)
    {
        // Without a box there is no width to compare with.
        QWidget *box = select->box();
        if (!box)
            return;
        // The choices are drawn in the list at the box's width less the arrow's room.
        QFont font = select->font();
        font.setPixelSize(14); // the size of the shown label and of the choices
        // A box 200 px wide leaves 160 px in a FixedSelectWidget and 150 px in the other selects.
        // Choices are measured from the parameters, so the list need not be open.
        const int room = box->width() - (qobject_cast<FixedSelectWidget *>(select) ? 40 : 50);
        for (const SelItem &item : select->params().items) {
            const int w = advance(font, item.label);
            if (w > room + kTolerance)
                _findings.append({describe(select) + QStringLiteral(" choice \"%1\"").arg(shortText(item.label)),
                                  QStringLiteral("choice is cut by %1 px (%2 px room)").arg(w - room).arg(room)});
        }
    }

    // --- Geometry ------------------------------------------------------------------------

    void checkInsideParent(QWidget *widget, QWidget *window)
    {
        QWidget *parent = widget->parentWidget();
        // Scrolled content may well be larger than its viewport; checkScrollArea judges whether it
        // can be reached.
        if (!parent || insideScrolledContent(widget, window)
            || (qobject_cast<QAbstractScrollArea *>(parent->parentWidget())
                && parent->objectName() == QLatin1String("qt_scrollarea_viewport")))
            return;
        const QRect g = widget->geometry();
        const QRect room = parent->rect();
        // The largest overhang of the four sides, negative when the widget lies well inside. In a
        // parent 100 px wide, whose last column is 99, a child at x 90 with a width of 15 ends at
        // 104 and sticks out by 5.
        const int over = std::max({room.left() - g.left(), room.top() - g.top(), g.right() - room.right(),
                                   g.bottom() - room.bottom()});
        if (over > kTolerance) {
            const bool ofWindow = parent == window;
            fail(widget, QStringLiteral("reaches %1 px outside its %2").arg(over).arg(ofWindow ? QStringLiteral("window")
                                                                                              : QStringLiteral("parent ") + describe(parent)));
        }
    }

    // Searches nested layouts as well, because their widgets are children of the same parent
    // widget and would otherwise be missed.
    static bool laidOutIn(const QLayout *layout, const QWidget *widget)
    {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (item->widget() == widget)
                return true;
            if (item->layout() && laidOutIn(item->layout(), widget))
                return true;
        }
        return false;
    }

    void checkLayoutSiblings(QWidget *widget)
    {
        QLayout *layout = widget->layout();
        if (!layout)
            return;
        // Only widgets placed by the layout are compared. Those positioned by hand may lie over
        // others on purpose, and hidden pages of a stack share one place without being seen
        // together.
        QList<QWidget *> laid;
        for (QObject *child : widget->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            if (w && !w->isWindow() && w->isVisible() && laidOutIn(layout, w))
                laid << w;
        }
        // Starting at i + 1 compares each pair once, so an overlap is reported for the earlier
        // widget alone.
        for (int i = 0; i < laid.size(); ++i)
            for (int j = i + 1; j < laid.size(); ++j) {
                const QRect both = laid[i]->geometry().intersected(laid[j]->geometry());
                // Both sides of the shared area must exceed the tolerance. Neighbours that share a
                // single column of pixels along their full height are not an overlap.
                if (both.width() > kTolerance && both.height() > kTolerance)
                    fail(laid[i], QStringLiteral("overlaps %1 by %2 x %3 px").arg(describe(laid[j])).arg(both.width()).arg(both.height()));
            }
    }

    void checkScrollArea(QAbstractScrollArea *area, QWidget *window)
    {
        QScrollBar *bar = area->horizontalScrollBar();
        // Sideways scrolling is a finding in dialogs; in other windows it is accepted.
        if (bar && bar->isVisible() && bar->maximum() > 0 && qobject_cast<QDialog *>(window))
            fail(area, QStringLiteral("the dialog scrolls sideways by %1 px").arg(bar->maximum()));
        // Content wider than the area that cannot be scrolled across is cut.
        if (auto *scroll = qobject_cast<QScrollArea *>(area); scroll && scroll->widget() && scroll->widget()->isVisible()
            && !(bar && bar->isVisible() && bar->maximum() > 0)) {
            // Measured against the viewport, which is the area less its frame and scroll bars,
            // since this is the part that shows the content.
            const int over = scroll->widget()->width() - scroll->viewport()->width();
            if (over > kTolerance)
                fail(area, QStringLiteral("its content is cut by %1 px across").arg(over));
        }
        QScrollBar *vertical = area->verticalScrollBar();
        // A maximum of 0 means that the content fits, so the bar takes up width for nothing.
        if (vertical && vertical->isVisible() && vertical->maximum() == 0)
            fail(area, QStringLiteral("shows a scroll bar with nothing to scroll"));
    }

    // --- Windows -------------------------------------------------------------------------

    // The mean brightness (0..255) of the screen's pixels in a rectangle, -1 when unknown.
    double brightness(const QRect &rect) const
    {
        const QRect r = rect.intersected(_screen.rect());
        // Without a picture, or with a rectangle wholly outside it, there is no value. Callers
        // test for the negative result, so such a case raises no finding.
        if (_screen.isNull() || r.isEmpty())
            return -1;
        double sum = 0;
        int n = 0;
        // Every fourth pixel in both directions is enough for a mean: 100 x 40 pixels take 25 x 10
        // = 250 samples.
        for (int y = r.top(); y <= r.bottom(); y += 4)
            for (int x = r.left(); x <= r.right(); x += 4) {
                const QColor c = _screen.pixelColor(x, y);
                // The weights follow the eye's sensitivity to the three colours and add up to 1,
                // so the mean stays within 0 to 255.
                sum += 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
                ++n;
            }
        return n ? sum / n : -1;
    }

    void checkDialog(QDialog *dialog)
    {
        // The frame is found by its object name, and the checks below measure against it. Without
        // a visible frame they would mean nothing, so the method stops there.
        auto *frame = dialog->findChild<QWidget *>(QStringLiteral("widgetDialogFrame"));
        if (!frame || !frame->isVisible()) {
            fail(dialog, QStringLiteral("has no dialog frame"));
            return;
        }
        auto *title = frame->findChild<QLabel *>(QStringLiteral("widgetDialogTitle"));
        if (!title || !title->isVisible() || title->text().trimmed().isEmpty())
            fail(dialog, QStringLiteral("has no title"));
        if (dialog->testAttribute(Qt::WA_TranslucentBackground))
            fail(dialog, QStringLiteral("is a see-through window: without a compositor it blacks out what lies beneath"));
        // The dialog window also serves as the barrier over the program and so has to be at least
        // as large as the main window. The visible box is the frame inside it.
        if (_main && !dialog->geometry().contains(_main->geometry()))
            fail(dialog, QStringLiteral("its barrier does not cover the window (%1 x %2 of %3 x %4)")
                             .arg(dialog->width()).arg(dialog->height()).arg(_main->width()).arg(_main->height()));
        // A widget's position is relative to its parent, while the geometry of a window is in
        // screen coordinates. The frame is converted before the two are compared.
        const QRect frameOnScreen(frame->mapToGlobal(QPoint(0, 0)), frame->size());
        if (!dialog->geometry().contains(frameOnScreen))
            fail(frame, QStringLiteral("the frame reaches outside its dialog"));
        if (_main && !_main->geometry().contains(frameOnScreen))
            fail(frame, QStringLiteral("the frame reaches %1 px outside the window")
                            .arg(std::max({_main->geometry().left() - frameOnScreen.left(), frameOnScreen.right() - _main->geometry().right(),
                                           _main->geometry().top() - frameOnScreen.top(), frameOnScreen.bottom() - _main->geometry().bottom()})));
        // What the display shows around the frame: the window beneath, dimmed; not black.
        const QRect dialogRect = dialog->geometry();
        // The strip above the frame, across the full width of the dialog, shows the barrier and no
        // part of the box.
        const QRect strip(dialogRect.left(), dialogRect.top(), dialogRect.width(), std::max(0, frameOnScreen.top() - dialogRect.top()));
        // A strip of 8 px or less is too thin to judge. The empty rectangle gives -1, and then
        // neither of the two brightness checks below can fire.
        const double light = brightness(strip.height() > 8 ? strip : QRect());
        if (light >= 0 && light < 12)
            fail(dialog, QStringLiteral("the barrier is black (brightness %1 of 255)").arg(int(light)));
        if (light > 200)
            fail(dialog, QStringLiteral("the barrier does not dim the window (brightness %1 of 255)").arg(int(light)));
    }

    void checkOtherWindow(QWidget *window)
    {
        // Large means more than half the main window's area: over 1036800 px for 1920 x 1080, so
        // 1200 x 900 counts and 1000 x 1000 does not. Small windows such as tooltips are left
        // alone.
        const bool large = _main && window->width() * window->height() > _main->width() * _main->height() / 2;
        if (large && window->testAttribute(Qt::WA_TranslucentBackground))
            fail(window, QStringLiteral("is a see-through window over the program: without a compositor it blacks out what lies beneath"));
        if (large) {
            // Samples the top quarter of the window: at a height of 1080 the lower 810 px are cut
            // off and 270 remain.
            const double light = brightness(window->geometry().adjusted(0, 0, 0, -(window->height() * 3 / 4)));
            if (light >= 0 && light < 12)
                fail(window, QStringLiteral("covers the window in black (brightness %1 of 255)").arg(int(light)));
        }
    }

    // Not owned, and may be null; each use tests it first or merely compares the pointer.
    QWidget *_main;
    QImage _screen;
    QList<Finding> _findings;
};

} // namespace

// Builds a name such as QLabel [page/form/title] "Text" from the class, the object names and the
// shown text. The widget must not be null, as its class name is read unconditionally.
QString describe(const QWidget *widget)
{
    QStringList path;
    // Climbs from the widget to its window and keeps the three nearest names, outermost first.
    // Names that Qt gives its own inner widgets are passed over because they do not help to find
    // the place.
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            path.prepend(w->objectName());
            if (path.size() >= 3)
                break;
        }
    }
    QString text = shortText(widgetText(widget));
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!path.isEmpty())
        name += QStringLiteral(" [") + path.join(QLatin1Char('/')) + QStringLiteral("]");
    if (!text.isEmpty())
        name += QStringLiteral(" \"") + text + QStringLiteral("\"");
    return name;
}

// Each call uses a new Checker, so findings of an earlier call are not carried over. A null image
// merely leaves out the brightness checks.
QList<Finding> checkWindows(QWidget *mainWindow, const QImage &screen) { return Checker(mainWindow, screen).run(); }

} // namespace tour
