#pragma once
// DynamicFormScreen: a settings form drawn from its state. One row per field is built once;
// every redraw shows the rows of the shown fields (DynamicFormScreenState::shownFields) and
// hands each editor its value again. A row: the label (a red "*" for required fields), the
// editor of the field's kind, the note, and the row buttons ("scanWifi" for a Wi-Fi name
// field; "setting" and "read" when the form has row buttons).
//
// The page owns formData (the form writes edits into it in place) and reaches the form's
// operations through state(). The form does not scroll by itself; scrollToField scrolls the
// nearest enclosing QScrollArea.
#include "ui_kit/form/dynamic_form_state.h"

#include <QFrame>
#include <QHash>
#include <QWidget>

#include <optional>

class InsButton;
class QLabel;

struct DynamicFormScreenParams {
    FormFieldList fields;                      // in row order
    FormDataPtr formData;                      // owned by the page
    bool isReadOnly = false;                   // every editor disabled
    bool showButtons = false;                  // rows get their "setting" and "read" buttons
    std::optional<QString> highlightKey;       // the row drawn highlighted
    DynamicFormScreenState::ChangeCallback onChange;
};

// One row of the form.
class FormRow : public QFrame {
    Q_OBJECT
public:
    FormRow(FormFieldPtr field, DynamicFormScreenState *state, const DynamicFormScreenParams &params, int labelWidth,
            QWidget *parent = nullptr);

    // Draws the row again from the state.
    void refresh(bool highlighted);

    const FormFieldPtr &field() const { return _field; }
    // The label text ("label：") and the red "*" of a required field (nullptr otherwise).
    QLabel *labelCell() const { return _label; }
    QLabel *requiredMark() const { return _star; }
    QWidget *editor() const { return _editor; }
    QLabel *tipLabel() const { return _tip; }
    InsButton *scanButton() const { return _scan; }
    InsButton *settingButton() const { return _setting; }
    QWidget *settingSpace() const { return _settingSpace; }
    InsButton *readButton() const { return _read; }
    bool highlighted() const { return _highlighted; }
    // Whether the "setting" / "read" buttons are shown now.
    bool hasSettingButton() const;
    bool hasReadButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildEditor();
    void refreshEditor();
    bool disabled() const;

    FormFieldPtr _field;
    DynamicFormScreenState *_state;
    bool _formReadOnly;
    bool _showButtons;
    bool _highlighted = false;
    QLabel *_label = nullptr;
    QLabel *_star = nullptr;
    QWidget *_editor = nullptr;
    QLabel *_tip = nullptr;
    InsButton *_scan = nullptr;
    QWidget *_settingSpace = nullptr;
    InsButton *_setting = nullptr;
    InsButton *_read = nullptr;
};

class DynamicFormScreen : public QWidget {
    Q_OBJECT
public:
    explicit DynamicFormScreen(DynamicFormScreenParams params, QWidget *parent = nullptr);

    DynamicFormScreenState *state() const { return _state; }
    void setHighlightKey(std::optional<QString> key);
    // Draws every row again from the state (the state asks for it after each change).
    void redraw();

    // The row of a field (every field has one), nullptr for an unknown key.
    FormRow *row(const QString &key) const { return _rows.value(key); }
    QList<FormRow *> rows() const { return _rowList; }
    // The keys of the rows shown now, in order.
    QStringList shownKeys() const;
    int labelColumnWidth() const { return _labelWidth; }

private:
    void scrollTo(const QString &key);

    DynamicFormScreenParams _params;
    DynamicFormScreenState *_state;
    int _labelWidth = 0;
    QHash<QString, FormRow *> _rows;
    QList<FormRow *> _rowList;
};
