#pragma once

#include <QString>

#include <array>

namespace salon::data {

// One of the salon's fixed-price services.
struct Service {
    const char* name;
    qint16 price;
};

// The salon's services and their whole-number prices, in the order the
// booking screen lists them and the takings report shows them.
inline constexpr std::array<Service, 4> kServices{{
    {"Haircut", 100},
    {"Hair Spa", 200},
    {"Shaving", 80},
    {"Combo(Haircut+spa+shave)", 380},
}};

} // namespace salon::data
