// The values that pass between the game and an advertising service: positions and sizes of
// banners, requests, errors, earnings, rewards, the application's state and consent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quill {

// Where a banner sits on the screen; the codes are the ones scenes store.
enum class AdPosition { Top = 0, Bottom = 1, TopLeft = 2, TopRight = 3, BottomLeft = 4, BottomRight = 5, Center = 6 };
AdPosition AdPositionFromCode(int code);  // unknown codes give Bottom

// A banner size in density-independent pixels; a full-width size takes the screen's width.
struct AdSize {
    int width = 320, height = 50;  // dp, > 0 (the height of a full-width size is chosen by the service)
    bool fullWidth = false;

    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
    static AdSize IABBanner() { return {468, 60}; }
    static AdSize Leaderboard() { return {728, 90}; }
    static AdSize SmartBanner() { return {0, 50, true}; }
};

struct AdRequest {
    std::vector<std::string> keywords;  // targeting keywords, may be empty
};

// Why a load or a show failed.
struct AdError {
    int code = 0;
    std::string domain;
    std::string message;
    std::string ToString() const;
};

// What an advertisement earned: value in micros of the currency.
struct AdValue {
    int64_t value = 0;
    std::string currencyCode;
    int precision = 0;
};

// Which network served a request, for the log.
struct ResponseInfo {
    std::string responseId;
    std::string adapter;
    std::string ToString() const;
};

struct AdReward {
    std::string type;
    double amount = 0;
};

enum class AppState { Background = 0, Foreground = 1 };
const char* AppStateName(AppState state);

enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
};

struct FormError {
    int code = 0;
    std::string message;
    std::string ToString() const;
};

}  // namespace quill
