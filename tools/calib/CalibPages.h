#pragma once

// Makes views 61, 65 and 66 creatable by class name.
void RegisterCalibViews();
