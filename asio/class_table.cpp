// The server's one creatable class.
#include "asio_driver.h"

const FactoryTemplate g_Templates[] = {
    {u"QVK7", &CLSID_AsioDriver, CreateAsioDriver, nullptr},
};
const int g_NumTemplates = 1;
