import { ed25519 } from '@noble/curves/ed25519.js';
import { describe, expect, it } from 'vitest';
import {
  CLES_PUBLIQUES_MAJ,
  MSG_AUTRE_PRODUIT,
  MSG_EMPREINTE_INVALIDE,
  MSG_NON_CERTIFIEE,
  MSG_SIGNATURE_ABSENTE,
  MSG_SIGNATURE_REFUSEE,
  decoderBase64Url,
  texteSigne,
  verifierManifeste,
} from './manifeste';
import { base64url, installeurEssai, manifesteSigne, nouvellesCles } from './test-outils';

const cles = nouvellesCles();
const autres = nouvellesCles();
const octets = installeurEssai();
const lireTexte = (o: Uint8Array) => new TextDecoder().decode(o);

describe('signed text', () => {
  it('is slug|version|build number|digest in lower case', () => {
    const m = { slug: 'orvalis', latest_version: 'v2.3.0', version_code: 230, sha256_binaire: '  ABCDEF0123  ' };
    expect(lireTexte(texteSigne(m))).toBe('orvalis|v2.3.0|230|abcdef0123');
  });

  it('reads the build number as a number, 0 when absent or not one', () => {
    expect(lireTexte(texteSigne({ slug: 's', latest_version: '1', version_code: '0230' }))).toBe('s|1|230|');
    expect(lireTexte(texteSigne({ slug: 's', latest_version: '1' }))).toBe('s|1|0|');
    expect(lireTexte(texteSigne({ slug: 's', latest_version: '1', version_code: 'x' }))).toBe('s|1|0|');
    expect(lireTexte(texteSigne({ slug: 'é', latest_version: '1', version_code: 2.5 }))).toBe('é|1|2.5|');
    expect(texteSigne({ slug: 'é' }).slice(0, 2)).toEqual(new Uint8Array([0xc3, 0xa9]));
  });
});

describe('verifierManifeste', () => {
  it('accepts a manifest signed with either key', () => {
    expect(verifierManifeste(manifesteSigne(cles, octets), [cles.publique, autres.publique])).toEqual({ valide: true });
    expect(verifierManifeste(manifesteSigne(autres, octets), [cles.publique, autres.publique])).toEqual({
      valide: true,
    });
  });

  it('reads the signature in base64url, with or without padding, and in standard base64', () => {
    const m = manifesteSigne(cles, octets);
    const url = String(m.signature_ed25519_v2);
    const standard = url.replace(/-/g, '+').replace(/_/g, '/') + '==';
    expect(url).toHaveLength(86);
    for (const s of [url, `${url}==`, standard, ` ${standard}\n`]) {
      expect(verifierManifeste({ ...m, signature_ed25519_v2: s }, [cles.publique])).toEqual({ valide: true });
    }
    expect(decoderBase64Url(standard)).toEqual(decoderBase64Url(url));
  });

  it('accepts an upper-case digest with spaces around it, signed in its trimmed lower-case form', () => {
    const sha = String(manifesteSigne(cles, octets).sha256_binaire);
    const m = manifesteSigne(cles, octets, { sha256_binaire: `  ${sha.toUpperCase()} ` });
    expect(verifierManifeste(m, [cles.publique])).toEqual({ valide: true });
  });

  it('refuses a signature under another key', () => {
    expect(verifierManifeste(manifesteSigne(autres, octets), [cles.publique])).toEqual({
      valide: false,
      raison: MSG_SIGNATURE_REFUSEE,
    });
  });

  it.each([
    ['slug', { slug: 'autre' }],
    ['latest_version', { latest_version: '2.3.1' }],
    ['version_code', { version_code: 231 }],
    ['sha256_binaire', { sha256_binaire: 'f'.repeat(64) }],
  ])('refuses a manifest whose %s changed after signing', (_champ, changement) => {
    const m = { ...manifesteSigne(cles, octets), ...changement };
    expect(verifierManifeste(m, [cles.publique])).toEqual({ valide: false, raison: MSG_SIGNATURE_REFUSEE });
  });

  it("refuses a manifest signed for another of the maker's products", () => {
    const m = manifesteSigne(cles, octets, { slug: 'autre-produit' });
    expect(verifierManifeste(m, [cles.publique])).toEqual({ valide: false, raison: MSG_AUTRE_PRODUIT });
    expect(verifierManifeste(m, [cles.publique], 'autre-produit')).toEqual({ valide: true });
    // The slug is compared as the product writes it: case and surrounding spaces aside.
    expect(verifierManifeste(manifesteSigne(cles, octets, { slug: ' Orvalis ' }), [cles.publique])).toEqual({
      valide: true,
    });
  });

  it('refuses a non-canonical signature (S + L)', () => {
    const m = manifesteSigne(cles, octets);
    const sig = decoderBase64Url(m.signature_ed25519_v2)!;
    // S is the second half, little-endian; adding the group order L gives the same
    // point arithmetic. The library refuses it in either mode; this guards the mode.
    const L = 2n ** 252n + 27742317777372353535851937790883648493n;
    let s = 0n;
    for (let i = 63; i >= 32; i--) s = (s << 8n) | BigInt(sig[i]);
    let grand = s + L;
    const malleable = sig.slice();
    for (let i = 32; i < 64; i++) {
      malleable[i] = Number(grand & 0xffn);
      grand >>= 8n;
    }
    expect(ed25519.verify(malleable, texteSigne(m), decoderBase64Url(cles.publique)!, { zip215: true })).toBe(false);
    expect(verifierManifeste({ ...m, signature_ed25519_v2: base64url(malleable) }, [cles.publique])).toEqual({
      valide: false,
      raison: MSG_SIGNATURE_REFUSEE,
    });
  });

  it('refuses a signature forged under a small-order key', () => {
    // With the neutral point as key and as R, and S = 0, the verification equation holds
    // for any message; only the refusal of small-order keys stops it.
    const neutre = new Uint8Array(32);
    neutre[0] = 1;
    const signature = new Uint8Array(64);
    signature.set(neutre);
    const m = { ...manifesteSigne(cles, octets), signature_ed25519_v2: base64url(signature) };
    expect(verifierManifeste(m, [base64url(neutre), base64url(new Uint8Array(32))])).toEqual({
      valide: false,
      raison: MSG_SIGNATURE_REFUSEE,
    });
  });

  it('checks certification, then the digest, then the signature, in this order', () => {
    const m = manifesteSigne(cles, octets);
    expect(
      verifierManifeste({ ...m, statut_certification: 'CERTIFIEE', sha256_binaire: 'x' }, [cles.publique]),
    ).toEqual({ valide: false, raison: MSG_NON_CERTIFIEE });
    for (const sha of ['', 'a'.repeat(63), 'g'.repeat(64), 'a'.repeat(65), undefined]) {
      expect(verifierManifeste({ ...m, sha256_binaire: sha, signature_ed25519_v2: '' }, [cles.publique])).toEqual({
        valide: false,
        raison: MSG_EMPREINTE_INVALIDE,
      });
    }
    const sig = String(m.signature_ed25519_v2);
    for (const s of [undefined, '', sig.slice(0, 80), `${sig}AAAA`, '%%%', sig.slice(0, 85)]) {
      expect(verifierManifeste({ ...m, signature_ed25519_v2: s }, [cles.publique])).toEqual({
        valide: false,
        raison: MSG_SIGNATURE_ABSENTE,
      });
    }
  });

  it('skips keys that are not 32 bytes once decoded', () => {
    const m = manifesteSigne(cles, octets);
    expect(verifierManifeste(m, ['0'.repeat(64), cles.publique])).toEqual({ valide: true });
    expect(verifierManifeste(m, ['0'.repeat(64), '***'])).toEqual({ valide: false, raison: MSG_SIGNATURE_REFUSEE });
  });

  it('never accepts a test signature under the keys built into the page', () => {
    expect(CLES_PUBLIQUES_MAJ).toHaveLength(2);
    expect(verifierManifeste(manifesteSigne(cles, octets))).toEqual({ valide: false, raison: MSG_SIGNATURE_REFUSEE });
  });
});
