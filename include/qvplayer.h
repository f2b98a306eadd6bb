/*
 * qvplayer.h - calling the qvplayer module from a Quorvane host.
 *
 * Every request is one call of QVPLAYER with a 266-byte parameter block:
 *
 *   offset  width  field          encoding
 *        0      4  request code   4 characters, "MCI " padded with a space
 *        4      2  status         unsigned, big-endian (written by the module)
 *        6      4  value          big-endian: the request's window on input,
 *                                 the leading number of the text after "MCIR"
 *       10    256  text           clip name or MCI command string, padded with
 *                                 spaces; the return or error text after
 *                                 "MCIR" / "MCIE"
 *
 * The optional third argument points to a 4-byte big-endian window handle
 * that takes the place of `value` as the request's window. Window handles are
 * 32 bits here for 32- and 64-bit hosts alike: a 64-bit host passes a
 * handle's low 32 bits (HandleToULong), all that its value holds.
 * The value the entry returns carries no outcome: read the status.
 */
#ifndef QVPLAYER_H
#define QVPLAYER_H

#ifdef __cplusplus
extern "C" {
#endif

#define QVP_BLOCK_SIZE    266
#define QVP_CODE_OFFSET     0
#define QVP_CODE_SIZE       4
#define QVP_STATUS_OFFSET   4
#define QVP_VALUE_OFFSET    6
#define QVP_TEXT_OFFSET    10
#define QVP_TEXT_SIZE     256

/* Request codes (case-insensitive: the module uppercases them in the block). */
#define QVP_PLAY_VIDEO_WAIT    "SAVI" /* play a video clip, return when played   */
#define QVP_PLAY_VIDEO         "AAVI" /* play a video clip, return at once        */
#define QVP_PLAY_WAVE_WAIT     "SWAV" /* play a wave clip, return when played     */
#define QVP_PLAY_WAVE          "AWAV" /* play a wave clip, return at once         */
#define QVP_MCI_COMMAND        "MCI " /* send text as an MCI command string       */
#define QVP_MCI_RETURN_TEXT    "MCIR" /* kept return text and its leading number  */
#define QVP_MCI_ERROR_TEXT     "MCIE" /* kept error text                          */
#define QVP_RESIZE             "RESZ" /* nothing; status 0                        */
#define QVP_CHECK_ENVIRONMENT  "CENV" /* environment check of the first call      */

/* Status numbers. */
#define QVP_STATUS_OK            0
#define QVP_STATUS_WAVE_FAILED   2 /* opening or playing the wave clip failed     */
#define QVP_STATUS_VIDEO_FAILED  3 /* opening or playing the video clip failed    */
#define QVP_STATUS_SETUP_FAILED  4 /* unsupported system or no string service     */
#define QVP_STATUS_REJECTED      5 /* unknown code, no clip name, window failure  */

/* MCI aliases of the clips the module keeps open, for "MCI " command strings. */
#define QVP_VIDEO_ALIAS "QVanimation"
#define QVP_WAVE_ALIAS  "QVwaveaudio"

#ifdef _WIN32
#define QVP_CDECL __cdecl
#else
#define QVP_CDECL /* the native test build has one calling convention */
#endif

/* The callout entry, also exported as "qvplayer". cdecl: the caller removes
 * the arguments. `reserved` is not read; `window` may be NULL. */
typedef int (QVP_CDECL *QVPLAYER_ENTRY)(void *reserved, unsigned char *block,
                                      const unsigned char *window);

#ifdef QVP_LINK_IMPORT
__declspec(dllimport) int QVP_CDECL QVPLAYER(void *reserved, unsigned char *block,
                                           const unsigned char *window);
#endif

/* Big-endian helpers for the block and the window argument. */
static inline unsigned long qvp_get_be32(const unsigned char *p)
{
    return ((unsigned long)p[0] << 24) | ((unsigned long)p[1] << 16) |
           ((unsigned long)p[2] << 8) | (unsigned long)p[3];
}

static inline void qvp_put_be32(unsigned char *p, unsigned long v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

static inline unsigned qvp_get_be16(const unsigned char *p)
{
    return ((unsigned)p[0] << 8) | (unsigned)p[1];
}

static inline void qvp_put_be16(unsigned char *p, unsigned v)
{
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}

/* Fills a block for a request: the code (padded with spaces), status 0,
 * `value` and the text (padded with spaces, cut at 256 characters). */
static inline void qvp_make_request(unsigned char *block, const char *code,
                                    unsigned long value, const char *text)
{
    int i;
    for (i = 0; i < QVP_CODE_SIZE; i++)
        block[QVP_CODE_OFFSET + i] = (unsigned char)(*code ? *code++ : ' ');
    qvp_put_be16(block + QVP_STATUS_OFFSET, 0);
    qvp_put_be32(block + QVP_VALUE_OFFSET, value);
    for (i = 0; i < QVP_TEXT_SIZE; i++)
        block[QVP_TEXT_OFFSET + i] = (unsigned char)(text && *text ? *text++ : ' ');
}

static inline unsigned qvp_status(const unsigned char *block)
{
    return qvp_get_be16(block + QVP_STATUS_OFFSET);
}

static inline unsigned long qvp_value(const unsigned char *block)
{
    return qvp_get_be32(block + QVP_VALUE_OFFSET);
}

#ifdef __cplusplus
}
#endif

#endif /* QVPLAYER_H */
