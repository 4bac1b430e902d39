// make_assets: draws every picture of the Belmarro Salon application and writes them to a folder.
//
//   make_assets [output-folder]
//
// Without an argument the pictures go to the repository's assets/ folder.

#include "pictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

namespace {

// Pairs an output file name with the function that draws that picture; main walks the table below
// in order, drawing and saving each entry once per run.
struct Picture {
    const char* file;
    QImage (*make)();
};

// The file extension picks the encoder in main. Only the .png entry keeps an alpha channel, which
// emblemIcon needs for its transparent background. Every other entry is written as JPEG.
const Picture allPictures[] = {
    {"splash_banner.jpg", pictures::splashBanner},
    {"home_background.jpg", pictures::homeBackground},
    {"login_background.jpg", pictures::loginBackground},
    {"login_button_sky.jpg", pictures::loginButtonSky},
    {"signup_background.jpg", pictures::signupBackground},
    {"reset_background.jpg", pictures::resetBackground},
    {"service_page.jpg", pictures::servicePage},
    {"about_page.jpg", pictures::aboutPage},
    {"contact_map.jpg", pictures::contactMap},
    {"search_background.jpg", pictures::searchBackground},
    {"booking_background.jpg", pictures::bookingBackground},
    {"payment_background.jpg", pictures::paymentBackground},
    {"payment_logo1.jpg", pictures::paymentLogoWave},
    {"payment_logo2.jpg", pictures::paymentLogoNest},
    {"payment_back_button.jpg", pictures::paymentBackButton},
    {"emblem.png", pictures::emblemIcon},
};

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before any picture function runs, because the text they
    // draw needs the font database.
    QGuiApplication app(argc, argv);

    // With no argument, the folder comes from the MAKE_ASSETS_DEFAULT_OUT macro. Any further
    // arguments are ignored.
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(MAKE_ASSETS_DEFAULT_OUT);
    QDir dir(outDir);
    // mkpath also creates missing parent folders. Nothing is drawn if the folder cannot be made.
    if (!dir.exists() && !QDir().mkpath(outDir)) {
        std::fprintf(stderr, "make_assets: cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    int failures = 0;
    for (const Picture& picture : allPictures) {
        const QImage image = picture.make();
        const QString path = dir.filePath(QString::fromLatin1(picture.file));
        const bool png = path.endsWith(QLatin1String(".png"));
        // JPEG files are saved at quality 90. PNG uses the encoder's default settings.
        const bool ok = png ? image.save(path, "PNG") : image.save(path, "JPG", 90);
        std::printf("%-26s %4dx%-4d %s\n", picture.file, image.width(), image.height(), ok ? "written" : "FAILED");
        if (!ok)
            ++failures;
    }
    // A failed save does not stop the loop, so every picture is still attempted. A single failure
    // is enough to make the exit status 1.
    return failures == 0 ? 0 : 1;
}
