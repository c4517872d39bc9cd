// The picture library holds every picture the screens ask for, each one
// readable, looked up by name without regard to letter case.
#include "ui/base/resourcelib.h"
#include "host/hostlib.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>

using namespace sds;

namespace {

// Every picture name the screens load as raw data (PNG).
const char* const kPictures[] = {
    // dialogs: title strips, close button, bodies, bottoms
    "main_titile_bg", "main_titile_bigbg", "icon_close", "icon_close_over", "account_new", "textBg", "bbase_bg",
    "bbase_bigbg", "window_bg", "window_left", "window_right", "listbg", "txsm", "leftarrow", "left_bg", "right_bg",
    "bottom_bo_bg", "bottom_bg",
    // annual navigator
    "sds_left_bg", "hsqj_sz", "hsqj_bt", "line_xx", "hsqj_an", "hsqj_an_over", "icon12", "icon13", "icon14", "icon18",
    "Green_menu", "Green_menu_over", "icon_up", "qh_up", "qh_down", "hsqj_sjbg", "sds_nothing",
    // prepayment navigator
    "sds_anniu01", "sds_anniu01over", "sds_anniu02", "sds_anniu02over", "sds_ji_arrow",
    // item forms, schedules, report viewer
    "sds_left_itembg", "sds_left_fany", "sds_left_menu01", "sds_left_menu02", "hsqj_right", "iconEdit",
    "hsqj_sds_tbsm", "Button01", "Button01over", "Button04", "Button04over", "iconSave", "iconClose", "iconAdd",
    "iconDelete", "exportIcon", "next_menu", "next_menuover", "notreturnbtn", "returnbtn", "home", "list_but", "lblbg",
    // voucher viewer
    "btnfirst", "btnfirst_over", "btnprior", "btnprior_over", "btnnext", "btnnext_over", "btnlast", "btnlast_over",
    "btnchecked", "btnchecked_over", "btnunchecked", "btnunchecked_over", "btnclose", "btnclose_over",
    // auto-fill dialog
    "autofill", "right", "icon_bmp_01", "icon_bmp_02", "happy", "sad",
    // demonstration
    "stop_left", "stop_right", "stop01", "stop02", "stop03", "stop04", "stop05", "stop06", "stop07", "stop08",
    "stop09", "stop10",
};

class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib_.load(QString::fromLatin1(kResourceLibrary))) << lib_.errorString().toStdString();
        find_ = reinterpret_cast<FindResourceDataFn>(lib_.resolve(kFindResourceData));
        ASSERT_NE(find_, nullptr);
    }
    QByteArray bytes(const char* name, int type)
    {
        const unsigned char* data = nullptr;
        std::size_t size = 0;
        if (!find_(name, type, &data, &size))
            return {};
        return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    }

    LibHandle lib_;
    FindResourceDataFn find_ = nullptr;
};

} // namespace

TEST_F(Pictures, EveryNameTheScreensAskForIsAReadablePicture)
{
    for (const char* name : kPictures) {
        const QByteArray b = bytes(name, kResRawData);
        ASSERT_FALSE(b.isEmpty()) << "missing: " << name;
        const QImage img = QImage::fromData(b, "PNG");
        EXPECT_FALSE(img.isNull()) << "not a PNG: " << name;
        EXPECT_GT(img.width(), 0);
    }
}

TEST_F(Pictures, BitmapsAnimationAndLookup)
{
    for (const char* name : {"hsqj_right", "hsqj_fb"}) {
        const QImage img = QImage::fromData(bytes(name, kResBitmap), "BMP");
        EXPECT_FALSE(img.isNull()) << name;
    }
    QByteArray gif = bytes("busy", kResRawData);
    QBuffer buffer(&gif);
    QImageReader reader(&buffer, "gif");
    EXPECT_TRUE(reader.canRead());
    EXPECT_GT(reader.imageCount(), 1) << "the busy picture is animated";
    int frames = 0;
    while (reader.canRead() && !reader.read().isNull())
        ++frames;
    EXPECT_EQ(frames, reader.imageCount()) << "every frame decodes";

    EXPECT_EQ(bytes("ICON_CLOSE", kResRawData), bytes("icon_close", kResRawData));
    EXPECT_TRUE(bytes("no_such_picture", kResRawData).isEmpty());
    EXPECT_TRUE(bytes("icon_close", kResBitmap).isEmpty()) << "the type is part of the key";
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    EXPECT_FALSE(find_(nullptr, kResRawData, &data, &size));
}
