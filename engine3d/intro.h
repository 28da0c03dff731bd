// The animated intro, played once before the main screen.
#pragma once

void PlayIntro();
