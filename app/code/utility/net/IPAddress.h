#pragma once
// The interface address tables that deviceIPAdress fills. Nothing in the application reads them
// otherwise. Each holds at most kMaxAddrs interfaces; further interfaces are left out.
#include <array>
#include <cstdint>
#include <string>

inline constexpr int kMaxAddrs = 32;

extern std::array<std::string, kMaxAddrs> if_names;     // interface names
extern std::array<std::string, kMaxAddrs> ip_names;     // IPv4 addresses, dotted decimal
extern std::array<std::uint32_t, kMaxAddrs> ip_addrs;   // the same addresses (network byte order)
extern std::array<std::string, kMaxAddrs> hw_addrs;     // "%02X:%02X:%02X:%02X:%02X:%02X"
extern int nextAddr;                                    // entries in use

// Empties all four tables.
void InitAddresses();
// The IPv4 interfaces that are up, one entry per interface name (cut at its first ":").
void GetIPAddresses();
// The link-level address of each interface already in the tables.
void GetHWAddresses();
