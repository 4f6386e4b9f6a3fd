#pragma once

namespace vorlux::jpeg {

// Separable 8x8 forward DCT in floating point (the Arai-Agui-Nakajima
// factorisation). `block` holds level-shifted samples in natural order and
// receives the coefficients, each still multiplied by dctOutputScale(k).
void forwardDct(float block[64]);

// The factor by which forwardDct's output k (natural order) exceeds the
// orthonormal DCT coefficient that JPEG quantises.
double dctOutputScale(int k);

}  // namespace vorlux::jpeg
