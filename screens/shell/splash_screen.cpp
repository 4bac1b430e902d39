#include "screens/shell/splash_screen.h"

#include "screens/accounts/login_screen.h"

namespace salon {

Form1::Form1()
    : Screen("Form1", WindowState::Maximised, {0, 0, 4560, 3015})
{
}

void Form1::build(Form& f)
{
    f.progressBar({.name = "ProgressBar1", .at = {0, 11520, 22815, 735}, .min = 0, .max = 100});
    f.label({.name = "Label1",
             .caption = QStringLiteral("Loading..."),
             .at = {960, 10560, 3015, 855},
             .font = {"MS Sans Serif", 30, Bold},
             .foreColor = SysColor::ButtonText,
             .backColor = SysColor::ButtonFace});
    f.image({.name = "Image1", .picture = ":/assets/splash_banner.jpg", .at = {0, 0, 22800, 12570}});
    onTimer(f.timer({.name = "Timer1", .intervalMs = 200, .enabled = true}), [this] { Timer1_Timer(); });
}

// One tick: ten steps of 10 fill the bar; the caption follows as a percentage.
// Steps of 10.0 reach 100.0 exactly in single precision, so the comparison with
// Max fires on the tenth tick.
void Form1::Timer1_Timer()
{
    ProgressBar& bar = progressBar("ProgressBar1");
    bar.setValue(bar.value() + 10.0f);
    label("Label1").setText(QString::number(bar.value()) + QStringLiteral("%"));
    if (bar.max() == bar.value()) {
        timer("Timer1").stop();
        switchTo<Form3>(*this);
    }
}

} // namespace salon
