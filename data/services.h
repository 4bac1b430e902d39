#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace salon::data {

// One of the salon's fixed-price services and how long it takes a barber.
struct Service {
    const char* name;
    qint16 price;
    int minutes;
};

// The salon's services, their whole-number prices and their lengths, in the
// order the booking screen lists them and the takings report shows them.
inline constexpr std::array<Service, 4> kServices{{
    {"Haircut", 100, 30},
    {"Hair Spa", 200, 45},
    {"Shaving", 80, 20},
    {"Combo(Haircut+spa+shave)", 380, 90},
}};

// The service of this exact name (letter case counts, as the list box
// offers the names), or nothing for a name that is none of them.
inline std::optional<Service> serviceNamed(QStringView name)
{
    for (const Service& service : kServices) {
        if (name == QLatin1StringView(service.name))
            return service;
    }
    return std::nullopt;
}

} // namespace salon::data
