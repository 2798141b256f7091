#include "system_setting/auto_set/auto_set.h"

#include "device_tools/logo/logo_setting_page.h"
#include "device_tools/qr_setting/qr_setting_page.h"
#include "device_tools/self_test/self_test_page.h"
#include "system_setting/broadcast/broadcast_set.h"
#include "ui_kit/design_size.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/widget_dialog.h"

#include <QHBoxLayout>
#include <QPointer>

#include <functional>
#include <memory>

// The page's drawing: the button bar.
class _AutoSetState : public QObject {
public:
    explicit _AutoSetState(AutoSet *page) : QObject(page), _page(page) {}

    void build()
    {
        auto *row = new QHBoxLayout(_page);
        row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        kit::watch(this, [row] {
            const int inset = Dim::w(35).round();
            row->setContentsMargins(inset, inset, inset, inset);
            row->setSpacing(Dim::w(10).round());
        });
        add(row, QStringLiteral("AutoSetIP"), [this] { openBroadcast(); });
        add(row, QStringLiteral("readSelfTestPage"), [this] { openSelfTest(); });
        add(row, QStringLiteral("qrcodeSetting"), [this] { openQrSetting(); });
        add(row, QStringLiteral("logoSet"), [this] { openLogoSetting(); });
    }

    QList<InsButton *> buttons;

private:
    void add(QHBoxLayout *row, const QString &title, std::function<void()> onPressed)
    {
        InsButtonParams params;
        params.title = title;
        params.fontSize = Dim::font(20);
        params.onPressed = std::move(onPressed);
        auto *button = new InsButton(params, _page);
        row->addWidget(button, 0, Qt::AlignTop);
        buttons.append(button);
    }

    // Broadcast network setting: a tap outside closes it; its close control closes it.
    void openBroadcast()
    {
        if (WidgetDialog *dialog = BroadcastSet::open(_page))
            dialog->setDismissOnOutsideTap(true);
    }

    // Self test: a tap outside closes it; it closes itself otherwise.
    void openSelfTest()
    {
        auto *dialog = new SelfCheckPage(_page);
        dialog->setDismissOnOutsideTap(true);
        dialog->present();
    }

    // QR setting codes: only its own controls close it.
    void openQrSetting() { (new QrSettingView(_page))->present(); }

    // Logo setting: a tap outside closes it; the close callback it is handed closes it.
    void openLogoSetting()
    {
        auto holder = std::make_shared<QPointer<LogoSettingDialog>>();
        auto *dialog = new LogoSettingDialog(
            [holder] {
                if (*holder)
                    (*holder)->close();
            },
            _page);
        *holder = dialog;
        dialog->setDismissOnOutsideTap(true);
        dialog->present();
    }

    AutoSet *_page;
};

AutoSet::AutoSet(QWidget *parent) : QWidget(parent), _state(new _AutoSetState(this))
{
    setObjectName(QStringLiteral("AutoSet"));
    _state->build();
}

QList<InsButton *> AutoSet::buttons() const { return _state->buttons; }
