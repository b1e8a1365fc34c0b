#pragma once

// The settings' "SoundVolumeType": whether device volumes follow the logarithmic curve
// rather than the linear one, kept apart for the voices and for the movie player. The
// settings file sets both; the sound reads them (sound/volume_curve.h). Any thread.

void SetVoiceVolumeLogarithmic(bool on);
bool VoiceVolumeLogarithmic();

void SetMovieVolumeLogarithmic(bool on);
bool MovieVolumeLogarithmic();
