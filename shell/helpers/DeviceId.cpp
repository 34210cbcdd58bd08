/*
 * Fetches the machine's unique identifier and cuts out its second field, turning a library
 * exception into an empty text.
 */
#include "shell/helpers/DeviceId.h"

#include <OrvelVantrik/SystemInformation.h>

#include <exception>

std::wstring DeviceIdPart(const std::wstring& identifier)
{
    const size_t first = identifier.find(L'-');
    if (first == std::wstring::npos)
        return {};
    const size_t second = identifier.find(L'-', first + 1);
    // For "AB-12-X" the dashes are at 2 and 5, so two characters from position 3 give "12".
    return identifier.substr(first + 1, second == std::wstring::npos ? std::wstring::npos : second - first - 1);
}

std::wstring GetDeviceId()
{
    try {
        return DeviceIdPart(OrvelVantrik::System::SystemInformation::MachineUniqueIdentifier());
    } catch (const std::exception&) {
        return {};  // a device-library failure leaves the field empty
    }
}
