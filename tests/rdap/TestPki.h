/*
 * Builds an in-memory X.509 hierarchy with OpenSSL for TLS tests. The constructor creates a
 * self-signed authority. Issue makes a fresh key and a server certificate signed by that
 * authority, while IssueUntrusted does the same under a throwaway authority that no client was
 * given. CaPem exports the authority certificate so a client can be told to trust it. Keys and
 * certificates are held in shared_ptr with OpenSSL's free functions as deleters, so copies of an
 * Identity share the same objects.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

// A certificate authority made when the tests start, so nothing checked in can expire,
// and the server identities it issues. Keys are P-256: quick to make.
class TestPki
{
public:
    // A certificate together with its private key. For the authority, this key signs every issued
    // certificate.
    struct Identity
    {
        std::shared_ptr<X509> Certificate;
        std::shared_ptr<EVP_PKEY> Key;
    };

    // The authority is valid from an hour before creation to a day after.
    explicit TestPki(const char16_t *name = u"Nameprobe test CA")
    {
        m_ca.Key = NewKey();
        m_ca.Certificate = Sign(m_ca.Key.get(), name, {}, -3600, 86400, true, nullptr);
    }

    // A server certificate for the given subjectAltName entries ("IP:127.0.0.1",
    // "DNS:localhost"), valid from `fromSeconds` to `toSeconds` relative to now.
    Identity Issue(const QStringList &names, long fromSeconds = -3600, long toSeconds = 86400) const
    {
        Identity identity;
        identity.Key = NewKey();
        // Passing &m_ca makes the authority's subject the issuer name and its key the signer.
        identity.Certificate = Sign(identity.Key.get(), u"test server", names, fromSeconds, toSeconds, false, &m_ca);
        return identity;
    }

    // An authority of its own that nobody trusts, with a server identity under it.
    Identity IssueUntrusted(const QStringList &names) const
    {
        // The temporary authority is destroyed on return, but the returned identity keeps its own
        // key and certificate through shared_ptr. Its issuer name is "Unknown CA".
        return TestPki(u"Unknown CA").Issue(names);
    }

    QByteArray CaPem() const
    {
        // A memory BIO collects the PEM text. BIO_get_mem_data returns a pointer into the BIO's
        // own buffer, so the bytes are copied into the QByteArray before the BIO is freed.
        const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        PEM_write_bio_X509(bio.get(), m_ca.Certificate.get());
        char *data = nullptr;
        const long size = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, size);
    }

private:
    static std::shared_ptr<EVP_PKEY> NewKey()
    {
        // The curve name is passed through a variadic argument typed char*, hence the const_cast.
        // A null key throws, so a test cannot go on to sign with no key.
        EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", const_cast<char *>("P-256"));
        if (!key)
            throw std::runtime_error("no test key");
        return {key, EVP_PKEY_free};
    }

    static void AddExtension(X509 *certificate, X509V3_CTX &context, int nid, const QByteArray &value)
    {
        // Parses OpenSSL's configuration syntax, such as "critical,CA:TRUE". X509_add_ext stores a
        // copy, so the local extension is freed right after.
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
        if (!extension)
            throw std::runtime_error("bad test certificate extension");
        X509_add_ext(certificate, extension, -1);
        X509_EXTENSION_free(extension);
    }

    static std::shared_ptr<X509> Sign(EVP_PKEY *key, const char16_t *commonName, const QStringList &names,
                                      long fromSeconds, long toSeconds, bool isAuthority, const Identity *issuer)
    {
        // One counter serves every TestPki instance, so the trusted and untrusted authorities
        // never hand out the same serial within a run.
        static long serial = 1;
        std::shared_ptr<X509> certificate(X509_new(), X509_free);
        X509 *const x = certificate.get();
        // The value 2 means X.509 version 3, which the extensions added below require.
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
        // Both bounds are offsets from now: -3600 and 86400 span from an hour ago to a day ahead.
        // A negative toSeconds yields a certificate that has already expired.
        X509_gmtime_adj(X509_getm_notBefore(x), fromSeconds);
        X509_gmtime_adj(X509_getm_notAfter(x), toSeconds);
        X509_set_pubkey(x, key);
        X509_NAME *name = X509_get_subject_name(x);
        const QByteArray cn = QString::fromUtf16(commonName).toUtf8();
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()), -1,
                                   -1, 0);
        // Without an issuer the certificate is self-signed: its own subject becomes the issuer
        // name, and its own key signs it below.
        X509 *const issuerCertificate = issuer ? issuer->Certificate.get() : x;
        X509_set_issuer_name(x, X509_get_subject_name(issuerCertificate));

        X509V3_CTX context;
        // Links issuer and subject so that extensions such as the "hash" subject key identifier
        // can be computed.
        X509V3_set_ctx(&context, issuerCertificate, x, nullptr, nullptr, 0);
        if (isAuthority) {
            AddExtension(x, context, NID_basic_constraints, "critical,CA:TRUE");
            AddExtension(x, context, NID_key_usage, "critical,keyCertSign,cRLSign");
        } else {
            AddExtension(x, context, NID_basic_constraints, "critical,CA:FALSE");
            AddExtension(x, context, NID_ext_key_usage, "serverAuth");
            if (!names.isEmpty())
                AddExtension(x, context, NID_subject_alt_name, names.join(QLatin1Char(',')).toUtf8());
        }
        AddExtension(x, context, NID_subject_key_identifier, "hash");
        // Signs with SHA-256, using the issuer's key or, when self-signed, the certificate's own
        // key.
        if (!X509_sign(x, issuer ? issuer->Key.get() : key, EVP_sha256()))
            throw std::runtime_error("test certificate not signed");
        return certificate;
    }

    Identity m_ca;
};
