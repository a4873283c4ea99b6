/*
 * Checks how icons are cached, shared and dropped, by asking for them and then probing the cache
 * by key and by count. Icons are kept under a key such as a MIME name, "/folder" or "app:" and a
 * path, while a separate type key leads from an extension to its icon. The counts are exact only
 * because every cache starts out empty.
 */
#include <gtest/gtest.h>

#include <QPixmap>

#include "app/table/widgets/FileIcons.h"

namespace kel {
namespace {

// The extension is passed separately and not taken from the path, so callers have to keep the two
// in step.
RowArtwork file(const std::string& path, const std::string& extension, bool directory = false,
                bool package = false) {
    return RowArtwork{path, extension, directory, package};
}

TEST(FileIcons, OneCachedIconPerType) {
    FileIcons icons;
    const QIcon upper = icons.fileIcon(file("/p/A.JPG", "JPG"));
    const QIcon lower = icons.fileIcon(file("/p/b.jpg", "jpg"));
    // Equal cache keys mean one shared icon, not two that look alike.
    EXPECT_EQ(upper.cacheKey(), lower.cacheKey());
    EXPECT_EQ(icons.iconCount(), 1);
    EXPECT_TRUE(icons.hasType("jpg"));
    EXPECT_TRUE(icons.hasIcon("image/jpeg"));
}

TEST(FileIcons, KindsOfItems) {
    struct Case {
        const char* what;
        RowArtwork artwork;
        const char* iconKey;
        const char* typeKey;  // empty: none cached
    };
    // Packages use type keys under "/pkg/", so a zip package and a plain zip file don't share a
    // type entry. Folders ignore their extension, as "v1.2" shows.
    const Case cases[] = {
        {"folder", file("/p/Photos", "", true), "/folder", ""},
        {"folder with a dot", file("/p/v1.2", "2", true), "/folder", ""},
        {"application package", file("/p/Tool.app", "app", true, true), "app:/p/Tool.app", ""},
        {"application package upper case", file("/p/Big.APP", "APP", true, true), "app:/p/Big.APP",
         ""},
        {"another package", file("/p/Pics.zip", "zip", true, true), "application/zip", "/pkg/zip"},
        {"unknown package", file("/p/X.zzqq", "zzqq", true, true), "inode/x-package", "/pkg/zzqq"},
        {"unknown extension", file("/p/x.zzqq", "zzqq"), "application/octet-stream", "zzqq"},
        {"empty extension", file("/p/README", ""), "application/octet-stream", ""},
        {"text", file("/p/a.txt", "txt"), "text/plain", "txt"},
    };
    for (const Case& c : cases) {
        FileIcons icons;
        const QIcon icon = icons.fileIcon(c.artwork);
        EXPECT_FALSE(icon.isNull()) << c.what;
        EXPECT_TRUE(icons.hasIcon(c.iconKey)) << c.what;
        EXPECT_EQ(icons.iconCount(), 1) << c.what;
        if (*c.typeKey) EXPECT_TRUE(icons.hasType(c.typeKey)) << c.what;
    }
}

TEST(FileIcons, ApplicationIconsArePurgedTogetherPastTheLimit) {
    FileIcons icons;
    icons.folderIcon();
    icons.typeIcon("txt", false);
    for (int i = 0; i < FileIcons::kApplicationPurge + 1; ++i)
        icons.applicationIcon("/Apps/A" + std::to_string(i) + ".app");
    // Going one past the limit purges nothing yet: the size is checked before an icon is added,
    // not after.
    EXPECT_EQ(icons.iconCount(), 2 + FileIcons::kApplicationPurge + 1);
    // Cached ones neither load nor purge.
    icons.applicationIcon("/Apps/A7.app");
    EXPECT_EQ(icons.applicationLoads(), FileIcons::kApplicationPurge + 1);

    icons.applicationIcon("/Apps/New.app");
    // The new application purges all the earlier ones and is then added itself: folder, text and
    // New.app make 3.
    EXPECT_EQ(icons.iconCount(), 3);
    EXPECT_TRUE(icons.hasIcon("/folder"));
    EXPECT_TRUE(icons.hasIcon("text/plain"));
    EXPECT_TRUE(icons.hasIcon("app:/Apps/New.app"));
    EXPECT_FALSE(icons.hasIcon("app:/Apps/A7.app"));
    // The load count starts again at a purge, so only New.app is counted.
    EXPECT_EQ(icons.applicationLoads(), 1);
}

TEST(FileIcons, SmallIconHoldsBothSizesAtBothRatios) {
    FileIcons icons;
    const QIcon icon = icons.folderIcon();
    for (int points : {16, 32})
        for (qreal ratio : {1.0, 2.0}) {
            const QPixmap pixmap = icon.pixmap(QSize(points, points), ratio);
            // QIcon doesn't enlarge a pixmap beyond what it holds, so a missing size would come
            // back too narrow; 32 points at ratio 2 need 64 pixels.
            EXPECT_EQ(pixmap.width(), int(points * ratio)) << points << " at " << ratio;
        }
}

}  // namespace
}  // namespace kel
