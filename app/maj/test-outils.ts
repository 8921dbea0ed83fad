// Test support: update-signing keys made at run time and manifests signed with them.
import { ed25519 } from '@noble/curves/ed25519.js';
import { sha256 } from '@noble/hashes/sha2.js';
import { bytesToHex } from '@noble/hashes/utils.js';
import { texteSigne, type ManifesteMaj } from './manifeste';

export function base64url(octets: Uint8Array): string {
  let binaire = '';
  for (const o of octets) binaire += String.fromCharCode(o);
  return btoa(binaire).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export interface ClesEssai {
  secrete: Uint8Array;
  /** 43-character base64url text, as built into the page. */
  publique: string;
}

export function nouvellesCles(): ClesEssai {
  const { secretKey, publicKey } = ed25519.keygen();
  return { secrete: secretKey, publique: base64url(publicKey) };
}

export const empreinte = (octets: Uint8Array) => bytesToHex(sha256(octets));

/** A certified manifest for `octets`, signed with `cles` (fields may be overridden before signing). */
export function manifesteSigne(cles: ClesEssai, octets: Uint8Array, champs: ManifesteMaj = {}): ManifesteMaj {
  const m: ManifesteMaj = {
    ok: true,
    latest_version: '2.3.0',
    statut_certification: 'CERTIFIEE_100_POURCENT',
    sha256_binaire: empreinte(octets),
    slug: 'orvalis',
    version_code: 230,
    platform: 'windows',
    download_url: 'https://maj.vestra.example/telechargements/VESTRA_orvalis_v2.3.0.exe',
    size_bytes: octets.length,
    ...champs,
  };
  m.signature_ed25519_v2 = base64url(ed25519.sign(texteSigne(m), cles.secrete));
  return m;
}

/** A small Windows-executable-looking file. */
export function installeurEssai(taille = 4096): Uint8Array {
  const o = new Uint8Array(taille);
  for (let i = 0; i < taille; i++) o[i] = (i * 131 + 7) & 0xff;
  o[0] = 0x4d;
  o[1] = 0x5a;
  return o;
}
