/*
 * Builds 16-byte identifiers, packs and unpacks compound addresses, and opens network services. An
 * address is a run of elements, each with a 16-byte type, a 4-byte length and its data, and the
 * packing and parsing code must agree on that layout. Services come from a replaceable factory
 * kept under a mutex, or from UDP when none is set.
 */
#include "host/net.h"

#include <mutex>
#include <utility>

namespace host {

// Stores a, b and c low byte first on any machine, then d unchanged: 0x9fc576bf becomes bf, 76,
// c5, 9f.
net_guid make_net_guid(uint32_t a, uint16_t b, uint16_t c, const std::array<uint8_t, 8>& d) {
    net_guid g;
    for (int i = 0; i < 4; ++i) g.bytes[static_cast<std::size_t>(i)] = static_cast<uint8_t>(a >> (8 * i));
    g.bytes[4] = static_cast<uint8_t>(b);
    g.bytes[5] = static_cast<uint8_t>(b >> 8);
    g.bytes[6] = static_cast<uint8_t>(c);
    g.bytes[7] = static_cast<uint8_t>(c >> 8);
    for (std::size_t i = 0; i < 8; ++i) g.bytes[8 + i] = d[i];
    return g;
}

const net_guid net_provider_tcpip =
    make_net_guid(0x9fc576bf, 0xe3a7, 0x49a7, {0xa0, 0x3a, 0x20, 0xdd, 0x29, 0x73, 0xad, 0xb5});
const net_guid net_provider_ipx =
    make_net_guid(0x944be396, 0x8dc9, 0x44fb, {0x8e, 0x62, 0x3c, 0x3c, 0x1d, 0xbb, 0x76, 0x3b});
const net_guid net_provider_modem =
    make_net_guid(0x25dd188c, 0xc01b, 0x4270, {0x94, 0x76, 0xf4, 0x1a, 0xf4, 0xb7, 0xdd, 0x5f});
const net_guid net_provider_serial =
    make_net_guid(0x4959724e, 0xf8c7, 0x4a05, {0x90, 0x9b, 0x69, 0x46, 0x4c, 0xd9, 0xf3, 0xa7});
const net_guid net_address_provider =
    make_net_guid(0x7a164712, 0xc5a5, 0x40c2, {0xbb, 0xb7, 0x8c, 0x1e, 0x9b, 0xaa, 0x4a, 0x99});
const net_guid net_address_inet =
    make_net_guid(0x7d85cb69, 0xcbe4, 0x426d, {0xbb, 0xdf, 0x2d, 0xe9, 0x06, 0x15, 0x61, 0x1b});
const net_guid net_address_modem =
    make_net_guid(0x128350e2, 0x63b3, 0x49ba, {0xa3, 0x1c, 0xa7, 0x42, 0xc3, 0xb5, 0x6b, 0xaf});
const net_guid net_address_phone =
    make_net_guid(0xc31eaaa3, 0x1cbc, 0x475a, {0x85, 0xbd, 0xf3, 0x0d, 0x47, 0x10, 0x13, 0xf9});
const net_guid net_address_com_port =
    make_net_guid(0xe5a9846d, 0x1a40, 0x4f19, {0xb7, 0x8f, 0x69, 0xea, 0x50, 0x70, 0x71, 0xe3});

bool create_compound_address(const std::vector<net_address_element>& elements, std::size_t capacity,
                             std::vector<uint8_t>& out) {
    // Measured before anything is written, so a refusal leaves out untouched. Elements of 16 and 4
    // data bytes need 36 + 24 = 60.
    std::size_t total = 0;
    for (const net_address_element& e : elements) total += 20 + e.data.size();
    if (total > capacity) return false;
    out.clear();
    out.reserve(total);
    for (const net_address_element& e : elements) {
        out.insert(out.end(), e.type.bytes.begin(), e.type.bytes.end());
        const auto size = static_cast<uint32_t>(e.data.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return true;
}

// Empty input is valid and gives no elements. On failure, out keeps the elements read before the
// bad one.
bool parse_compound_address(const uint8_t* data, std::size_t size, std::vector<net_address_element>& out) {
    out.clear();
    std::size_t at = 0;
    while (at < size) {
        if (size - at < 20) return false;
        net_address_element e;
        for (std::size_t i = 0; i < 16; ++i) e.type.bytes[i] = data[at + i];
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(data[at + 16 + static_cast<std::size_t>(i)]) << (8 * i);
        at += 20;
        // Compared with the bytes left, not by adding to at, so a huge length cannot wrap round.
        if (length > size - at) return false;
        e.data.assign(data + at, data + at + length);
        at += length;
        out.push_back(std::move(e));
    }
    return true;
}

namespace {
std::mutex g_factory_lock;
net_service_factory g_factory;
}  // namespace

void set_net_service_factory(net_service_factory factory) {
    std::lock_guard<std::mutex> hold(g_factory_lock);
    g_factory = std::move(factory);
}

std::unique_ptr<net_service> open_net_service(const net_settings& settings) {
    net_service_factory factory;
    {
        // Copied under the lock but called outside it, so a factory may itself call
        // set_net_service_factory without deadlock.
        std::lock_guard<std::mutex> hold(g_factory_lock);
        factory = g_factory;
    }
    if (factory) return factory(settings);
    return make_udp_net_service(settings);
}

}  // namespace host
