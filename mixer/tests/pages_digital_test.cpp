// The Digital page on the card's driver.
#include "pages_fixture.h"
#include "qvk7_page_digital.h"
