// The tray icon's label texts, drawn with Stirwell's own strokes: every text
// the label rules produce has its glyphs, and each is drawn whole inside the
// icon at the sizes hosts pick from. STIRWELL_LABEL_PREVIEW=DIR saves them.
#include "app/shell/LabelGlyphs.h"
#include "app/shell/TrayController.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace stirwell;

namespace {

// left and top start at 1 << 20 and right and bottom at -1, so the first green pixel sets all
// four; an image with none fails the greenPixels and centring checks.
struct Extent {
    int greenPixels = 0;
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};

Extent greenExtent(const QImage &image)
{
    Extent extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Green above 120 with red below 120 picks out the label strokes.
            if (c.green() > 120 && c.red() < 120) {
                ++extent.greenPixels;
                extent.left = std::min(extent.left, x);
                extent.right = std::max(extent.right, x);
                extent.top = std::min(extent.top, y);
                extent.bottom = std::max(extent.bottom, y);
            }
        }
    return extent;
}

TEST(TrayLabelTest, EveryLabelTextIsDrawnWholeInsideTheIcon)
{
    const QString preview = qEnvironmentVariable("STIRWELL_LABEL_PREVIEW");
    const QStringList texts{QStringLiteral("0:00"), QStringLiteral("12:34"), QStringLiteral("56:78"),
                            QStringLiteral("9:59"), QStringLiteral("5m"), QStringLiteral("120m"),
                            QStringLiteral("3d"), QStringLiteral("365d"), QStringLiteral("Due"), QStringLiteral("Now")};
    for (const QString &text : texts) {
        // has_value means every character has a glyph in the stroke face; the rendering below
        // draws these texts.
        ASSERT_TRUE(LabelGlyphs::layout(text).has_value()) << text.toStdString();
        for (int pixels : {22, 32, 64}) {
            SCOPED_TRACE(testing::Message() << text.toStdString() << " at " << pixels << " px");
            MenuBarLabelContent content;
            content.icon = QStringLiteral("figure.walk");
            content.text = text;
            const QImage image = TrayController::renderLabel(content, pixels);
            const Extent drawn = greenExtent(image);
            // At least a fortieth of the icon's area must be green: 12 pixels at 22 px, 102 at 64
            // px.
            EXPECT_GT(drawn.greenPixels, pixels * pixels / 40);
            // Nothing touches the icon's edge: nothing was cut off.
            EXPECT_GT(drawn.left, 0);
            EXPECT_LT(drawn.right, pixels - 1);
            EXPECT_GT(drawn.top, 0);
            EXPECT_LT(drawn.bottom, pixels - 1);
            // Centred within a pixel or two.
            EXPECT_LE(std::abs(drawn.left - (pixels - 1 - drawn.right)), 2 + pixels / 16);
            if (!preview.isEmpty())
                image.save(QDir(preview).filePath(QStringLiteral("%1-%2.png").arg(pixels).arg(text).replace(u':', u'_')));
        }
    }
}

TEST(TrayLabelTest, AnEyeBreakAddsACyanDotInTheTopRightCorner)
{
    // Counts nearly opaque cyan pixels inside area, with both rectangle edges inclusive.
    const auto cyanIn = [](const QImage &image, const QRect &area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.alpha() > 200 && c.blue() > 200 && c.green() > 180 && c.red() < 100;
            }
        return count;
    };
    for (const std::optional<QString> &text : {std::optional<QString>(), std::optional<QString>(QStringLiteral("9m"))}) {
        for (int pixels : {22, 64}) {
            SCOPED_TRACE(testing::Message() << (text ? text->toStdString() : "icon only") << " at " << pixels << " px");
            const MenuBarLabelContent content{QStringLiteral("figure.walk"), text};
            // The top-right square spans a quarter of the side: at 22 px that is columns 16 to 20
            // and rows 0 to 4, 25 pixels, of which more than 7 (484 / 64) must be cyan.
            const QRect topRight(pixels * 3 / 4, 0, pixels / 4, pixels / 4);
            // The whole lower half must stay free of cyan, so the dot is confined to the corner.
            const QRect rest(0, pixels / 2, pixels, pixels / 2);
            const QImage dotted = TrayController::renderLabel(content, pixels, true);
            EXPECT_GT(cyanIn(dotted, topRight), pixels * pixels / 64);
            EXPECT_EQ(cyanIn(dotted, rest), 0);
            // With the third argument false, the same content must show no dot.
            EXPECT_EQ(cyanIn(TrayController::renderLabel(content, pixels, false), topRight), 0);
        }
    }
}

// A space or a character outside the stroke face makes layout return nothing, which is the cue to
// draw with a font; an empty text still has a layout.
TEST(TrayLabelTest, ACharacterOutsideTheFaceFallsBackToAFont)
{
    EXPECT_FALSE(LabelGlyphs::layout(QStringLiteral("5 h")).has_value());
    EXPECT_FALSE(LabelGlyphs::layout(QStringLiteral("⏸")).has_value());
    EXPECT_TRUE(LabelGlyphs::layout(QString()).has_value());
}

} // namespace
