#pragma once
// The standard button: a filled caption with pill-shaped (or slightly rounded) corners.
#include "ui_kit/design_size.h"

#include <QColor>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

struct InsButtonParams {
    QString title;                       // a translation key unless translateTitle is false
    QColor textColor = Qt::white;
    QColor color = QColor::fromRgba(0xFF19549C);
    Dim fontSize = 12;
    std::optional<Dim> minWidth;         // the toolkit's default when absent
    std::optional<Dim> height;           // the toolkit's default when absent
    std::optional<Dim> width;            // a fixed width, widened where the caption needs more
    bool isRound = true;                 // radius 999 (pill), else 4
    std::function<void()> onPressed;     // without one the button does nothing
    bool translateTitle = true;
    bool disabled = false;               // disabled look, presses ignored
};

class InsButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int defaultHeight = 36;
    static constexpr int defaultMinWidth = 64;
    static constexpr int horizontalPadding = 25;
    // The least inner space beside the caption: a button given less width than its caption
    // and the full padding need keeps this much and widens to show the whole caption.
    static constexpr int leastPadding = 6;

    explicit InsButton(InsButtonParams params, QWidget *parent = nullptr);
    void setParams(InsButtonParams params);
    const InsButtonParams &params() const { return _params; }
    // The caption as shown (translated when translateTitle is set).
    QString caption() const;
    // Corner radius used for the current height.
    double cornerRadius() const;
    // The inner space beside the caption at the current width: horizontalPadding, less when
    // the button is narrower, never below leastPadding.
    int captionPadding() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();
    InsButtonParams _params;
};
