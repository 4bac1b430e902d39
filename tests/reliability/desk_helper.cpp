// A stand-in for one front desk, run as its own process by the reliability
// tests:
//
//   reliability_desk writer LOCATION TAG FIRST
//       stores booking FIRST, its payment, booking FIRST+1, ... until killed,
//       printing "booking N" / "payment N" once the data layer has returned
//   reliability_desk desk LOCATION TAG COUNT
//       prints "ready", waits for a line on stdin, then stores COUNT bookings
//       as fast as it can and prints "done"
//
// Any error of the data layer is printed on stderr and ends the process with
// exit code 1.

#include "data/error.h"
#include "data/salon_db.h"
#include "data/settings.h"
#include "tests/reliability/rows.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

using namespace salon;
using namespace salon::reliability;

namespace {

// One line on stdout, flushed at once: the test may kill this process at any
// moment after it and must still see it.
void report(const char* what, int i)
{
    std::printf("%s %d\n", what, i);
    std::fflush(stdout);
}

[[noreturn]] void runWriter(const QString& tag, int first)
{
    for (int i = first;; ++i) {
        const data::Booking b = expectedBooking(tag, i);
        data::addBooking(b.name, b.style, *b.age, b.contact);
        report("booking", i);
        const PaymentRow p = expectedPayment(tag, i);
        data::addPayment(p.name, p.amount, p.cardNumber);
        report("payment", i);
    }
}

void runDesk(const QString& tag, int count)
{
    report("ready", 0);
    std::string line;
    std::getline(std::cin, line);
    for (int i = 0; i < count; ++i) {
        const data::Booking b = expectedBooking(tag, i);
        data::addBooking(b.name, b.style, *b.age, b.contact);
    }
    report("done", count);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 || (args[1] != u"writer" && args[1] != u"desk")) {
        std::fprintf(stderr, "usage: reliability_desk writer|desk LOCATION TAG NUMBER\n");
        return 2;
    }
    try {
        data::setLocation(data::parseLocation(args[2]));
        if (args[1] == u"writer")
            runWriter(args[3], args[4].toInt());
        runDesk(args[3], args[4].toInt());
    } catch (const salon::data::DatabaseError& error) {
        std::fprintf(stderr, "error %d: %s\n", error.number(), qPrintable(error.description()));
        return 1;
    }
    return 0;
}
