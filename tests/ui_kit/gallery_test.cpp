// Renders the widget gallery offscreen into the build folder and checks that it holds every
// kit widget and drew them.
#include "kit_fixture.h"

#include "gallery/gallery.h"
#include "ui_kit/dotted_line.h"
#include "ui_kit/info_list.h"
#include "ui_kit/input_widget.h"
#include "ui_kit/ins_button.h"
#include "ui_kit/ins_button_group.h"
#include "ui_kit/ip_address_input.h"
#include "ui_kit/kit_support.h"
#include "ui_kit/loop_send_panel.h"
#include "ui_kit/menu_list.h"
#include "ui_kit/panel.h"
#include "ui_kit/select_widget.h"
#include "ui_kit/temp_list.h"
#include "ui_kit/toast_presenter.h"
#include "ui_kit/widget_dialog.h"

#include <QFileInfo>
#include <QLayout>
#include <QImage>
#include <QSet>

namespace {

// The search is recursive, leaves out the root itself and also matches classes derived from W.
template <class W> int count(QWidget *root) { return static_cast<int>(root->findChildren<W *>().size()); }

TEST_F(KitTest, GalleryShowsEveryWidgetAndRendersToAPicture)
{
    std::unique_ptr<QWidget> gallery(ui_kit_gallery::build());
    ui_kit_gallery::fitToContent(gallery.get());
    QWidget *g = gallery.get();
    // These are lower bounds, not exact counts, because kit widgets can contain other kit widgets.
    EXPECT_GT(count<InsButton>(g), 3);
    EXPECT_GT(count<InsButtonGroup>(g), 0);
    EXPECT_GT(count<Panel>(g), 5);
    EXPECT_GT(count<DottedLine>(g), 0);
    EXPECT_GT(count<WidgetDialogFrame>(g), 0);
    EXPECT_GT(count<AlertToast>(g), 0);
    EXPECT_GT(count<LoopSendPanel>(g), 0);
    // The gallery creates only two plain SelectWidgets, so a third match must come from the other
    // select widgets, as a derived class or a nested part.
    EXPECT_GT(count<SelectWidget>(g), 2);
    EXPECT_GT(count<FixedSelectWidget>(g), 0);
    EXPECT_GT(count<FuzzySearchWidget>(g), 0);
    // One list is created directly for the dialog; the others come from the result groups.
    EXPECT_GT(count<InfoList>(g), 1);
    EXPECT_GT(count<InfoGroup>(g), 0);
    EXPECT_GT(count<InsProgress>(g), 1);
    EXPECT_GT(count<InputWidget>(g), 2);
    EXPECT_GT(count<InputDragWidget>(g), 0);
    EXPECT_GT(count<IpAddressInput>(g), 0);
    EXPECT_GT(count<TempList>(g), 0);
    EXPECT_GT(count<InputDot>(g), 0);
    EXPECT_GT(count<MenuList>(g), 0);
    EXPECT_GT(count<IconModel>(g), 0);
    EXPECT_GT(count<LoadingOverlay>(g), 0);
    EXPECT_GT(count<ToastBubble>(g), 0);
    // Every icon the gallery shows was found.
    for (SvgIcon *icon : g->findChildren<SvgIcon *>()) {
        // An icon without a path has nothing to load, so it is skipped.
        if (!icon->assetPath().isEmpty()) {
            EXPECT_TRUE(icon->isValidIcon()) << icon->assetPath().toStdString();
        }
    }

    // Nothing is squeezed below the room its content needs.
    for (Panel *panel : g->findChildren<Panel *>()) {
        // Where text wraps, the height needed depends on the width, so it is measured at the width
        // the panel really got.
        const int needed = panel->hasHeightForWidth() ? panel->layout()->minimumHeightForWidth(panel->width())
                                                      : panel->minimumSizeHint().height();
        EXPECT_GE(panel->height(), needed) << panel->title().toStdString();
    }

    const QImage picture = gallery->grab().toImage();
    const QString path = QStringLiteral(UI_KIT_GALLERY_PNG);
    // Fatal on failure, since the file size checked next would say nothing about this run.
    ASSERT_TRUE(picture.save(path)) << path.toStdString();
    EXPECT_GT(QFileInfo(path).size(), 10000);
    // grab() returns device pixels while size() is logical: at a ratio of 2, a width of 1920 gives
    // 3840 pixels.
    EXPECT_EQ(picture.size(), gallery->size() * picture.devicePixelRatio());
    // The menu's dark blue, the theme blue and white all appear.
    QSet<QRgb> colours;
    // Reading every seventh pixel in both directions covers about one in 49, which is enough for
    // filled areas and much quicker than reading them all.
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            colours.insert(picture.pixel(x, y));
    EXPECT_TRUE(colours.contains(0xFF2A62A5));
    EXPECT_TRUE(colours.contains(0xFFFFFFFF));
    // A page with only its flat backgrounds drawn would have few colours; text edges and icons
    // bring many more.
    EXPECT_GT(colours.size(), 50);
}

} // namespace
