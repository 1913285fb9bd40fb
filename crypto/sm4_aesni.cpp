#include "sm4_blocks.h"

void sm4_blocks(const uint32_t sk[32], const unsigned char *in, unsigned char *out, size_t blocks)
{
    sm4_blocks_generic(sk, in, out, blocks);
}
