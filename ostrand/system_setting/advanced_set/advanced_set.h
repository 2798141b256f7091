#pragma once
// The firmware and file update centre ("advancedSet" of the settings navigation): one panel
// per kind of file the model's configuration offers, each with the chosen path, a file chooser
// and a start button; the printer firmware panel also offers the cloud look-up and the
// firmware version query. The page draws AdvancedSetBloc's state.
#include "system_setting/advanced_set/update_kinds.h"

#include <QMap>
#include <QPointer>
#include <QWidget>

class AdvancedSetBloc;
class InsButton;
class QLabel;
class QScrollArea;
class WebFilePanel;
class WidgetDialog;

class AdvancedSet : public QWidget {
    Q_OBJECT
public:
    using Kind = update_kinds::Kind;

    explicit AdvancedSet(QWidget *parent = nullptr);
    AdvancedSetBloc *bloc() const { return _bloc; }

    // The controls of a panel (nullptr when the panel or the control is not there).
    QWidget *panelWidget(Kind kind) const { return _parts.value(kind).panel; }
    QWidget *pathWidget(Kind kind) const { return _parts.value(kind).path; }
    InsButton *chooseButton(Kind kind) const { return _parts.value(kind).choose; }
    InsButton *startButton(Kind kind) const { return _parts.value(kind).start; }
    InsButton *cloudButton() const { return _cloud; }
    InsButton *queryButton() const { return _query; }
    QLabel *versionLabel() const { return _version; }
    // The progress dialog opened last, while it is open.
    WidgetDialog *progressDialog() const;
    // The web-file batch dialog, while it is open.
    WidgetDialog *webDialog() const;
    // The content of the web-file panel (nullptr when the model offers none).
    WebFilePanel *webPanel() const { return _web; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Parts {
        QWidget *panel = nullptr;
        QWidget *path = nullptr;
        InsButton *choose = nullptr;
        InsButton *start = nullptr;
    };
    // The panels of the model's kinds, in the current language (again at a language change).
    void buildPanels();
    QWidget *buildPanel(const update_kinds::UpdatePanel &panel);
    void redraw();
    // The panels of the configuration in use, built again when it is not the one shown.
    void followConfiguration();

    AdvancedSetBloc *_bloc;
    QScrollArea *_scroll;
    QMap<Kind, Parts> _parts;
    InsButton *_cloud = nullptr;
    InsButton *_query = nullptr;
    QLabel *_version = nullptr;
    QPointer<WidgetDialog> _progressDialog;
    QPointer<WidgetDialog> _webDialog;
    WebFilePanel *_web = nullptr;
};
