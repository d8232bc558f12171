// The colour rule before any application exists; this program makes none.
// There is no palette to ask then: the marker stands for 0xF0F0F0, the usual
// button face, not the grey of Qt's built-in palette (#a0a0a4), for the
// canvas and the window's controls alike.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "card/surface.h"

namespace {

TEST(ColourRule, MarkerWithoutAnApplicationIsTheUsualButtonFace) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(card::toQColor(card::kSystemColourMarker), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(card::toQColor(0x00F0F0F0u), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(card::toQColor(0x00000080u), QColor(0x80, 0, 0)) << "red in the low byte";
}

}  // namespace
