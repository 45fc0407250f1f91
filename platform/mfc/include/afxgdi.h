// The drawing classes: the CGdiObject family and the CDC family.
#pragma once
