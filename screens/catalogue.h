#pragma once

#include "runtime/screen.h"

#include <QString>

#include <vector>

// Every screen of the application in one list, for whatever goes over all of
// them: the keyboard, screen-reader and scaling checks, the screen benchmarks
// and the README's pictures. A screen is in all of those by being here; the
// application itself opens screens by their classes and never reads this.
namespace salon::catalogue {

// How a screen's window opens.
enum class Kind {
    Maximised,       // filling the display, its design scaled to it
    InformationPage, // at its designed size where the display has room, else the largest that fits
};

struct Entry {
    QString form;  // the form's name, which is its window's caption: "Form13"
    QString name;  // one lower-case word for file names and report rows: "takings"
    QString title; // what a person calls it: "Takings screen"
    Kind kind = Kind::Maximised;
    // The screen's default instance (form<T>()), not shown.
    Screen& (*instance)() = nullptr;
    // Shows the default instance in a state worth looking at: sample data in
    // the database the table operations use and in its boxes, as a person
    // would have it on the screen. Without one, the screen is only shown. It
    // leaves no message box behind.
    void (*showSample)(Screen&) = nullptr;

    // "form13-takings", the name of the screen's picture.
    QString pictureName() const { return form.toLower() + QLatin1Char('-') + name; }
    // "Form13 takings", the screen in a report's rows.
    QString rowName() const { return form + QLatin1Char(' ') + name; }
};

// The screens in the order a person first meets them in a day: the splash,
// the accounts, home, the bookings, the information pages and, at the end of
// the day, the takings.
const std::vector<Entry>& screens();

// The screen with this form name; throws std::out_of_range naming it when the
// catalogue has none.
const Entry& entry(const QString& form);

// Shows the entry's default instance and returns it.
Screen& show(const Entry& entry);

// Shows the entry's default instance with its sample (see Entry::showSample)
// and returns it.
Screen& showSample(const Entry& entry);

} // namespace salon::catalogue
