#pragma once
// Per-device result lists (InfoList, InfoGroup) and the download progress row (InsProgress).
#include "ui_kit/app_text_style.h"

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// One result row: as a rule a device's name and the translated outcome for it.
struct InfoItem {
    QString label;
    QString message;
};

// One titled group of result rows (one per device, or one per step).
struct InfoGroupItem {
    QString title;
    QList<InfoItem> items;
};

namespace info_list {
// The fixed text style of the result lists: #FF333333, 14 logical pixels, line height 1.5.
const TextStyle &textStyle();
inline constexpr double lineHeight = 1.5;
inline constexpr int gapWidth = 20;
// The width of the widest label, each measured on one line in the style, plus 20; 20 for an
// empty list.
int getLabelMaxWidth(const QList<InfoItem> &items, const TextStyle &style);
} // namespace info_list

// Rows of label and message; labels right-aligned in one column as wide as the widest label.
class InfoList : public QWidget {
    Q_OBJECT
public:
    explicit InfoList(QList<InfoItem> items, QWidget *parent = nullptr);
    const QList<InfoItem> &items() const { return _items; }
    int labelColumnWidth() const { return _labelWidth; }
    QList<QLabel *> labelCells() const { return _labels; }
    QList<QLabel *> messageCells() const { return _messages; }

private:
    QList<InfoItem> _items;
    int _labelWidth = 0;
    QList<QLabel *> _labels;
    QList<QLabel *> _messages;
};

// Several result lists, each under its title.
class InfoGroup : public QWidget {
    Q_OBJECT
public:
    explicit InfoGroup(QList<InfoGroupItem> groups, QWidget *parent = nullptr);
    const QList<InfoGroupItem> &groups() const { return _groups; }
    QList<InfoList *> lists() const { return _lists; }
    QList<QLabel *> titles() const { return _titles; }

private:
    QList<InfoGroupItem> _groups;
    QList<InfoList *> _lists;
    QList<QLabel *> _titles;
};

// One row of a download progress dialog: caption, bar, percentage and status text.
class InsProgress : public QWidget {
    Q_OBJECT
public:
    InsProgress(const QString &label, double percent, const QString &status, QWidget *parent = nullptr);

    // The percentage as shown: the shortest decimal form that reads back as the same number,
    // always with a decimal point (45 -> "45.0"), followed by "%".
    static QString percentText(double percent);

    using QWidget::update;
    // Takes the progress and the status text of a download progress record (any type with
    // `progress` and `statusText` members) and redraws.
    template <class ProgressRecord> void update(const ProgressRecord &record)
    {
        update(static_cast<double>(record.progress), QString(record.statusText));
    }
    void update(double percent, const QString &status);

    double percent() const { return _percent; }
    QString status() const { return _status; }
    QString shownPercent() const;
    // Whether the status text is shown (only while below 100 and not empty).
    bool statusShown() const;
    QWidget *bar() const { return _bar; }

private:
    void redraw();
    QString _labelText;
    double _percent;
    QString _status;
    QLabel *_label;
    QWidget *_bar;
    QLabel *_percentLabel;
    QLabel *_statusLabel;
};
