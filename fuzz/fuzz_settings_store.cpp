// libFuzzer target: any bytes as the settings database file. The store must start (moving a
// bad file aside or running from memory) and keep answering, never crash.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/settings_store.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto dir = std::filesystem::temp_directory_path() / ("spa-fuzz-settings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "settings.db";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        spa::SettingsStore store(file);
        store.setInt("ASMR", 5);
        store.setString("NextScene", "FacialSPA");
        (void)store.getInt("ASMR");
        (void)store.entries();
        store.save();
    }
    std::filesystem::remove_all(dir);
    return 0;
}
