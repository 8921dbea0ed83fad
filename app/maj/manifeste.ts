// The maker's update manifest: what it must say, and its Ed25519 signature checked
// against the keys built into the page. Nothing here touches the network.
import { ed25519 } from '@noble/curves/ed25519.js';
import produit from '../../produit.json';

/** The manifest as read from the network: every member is untrusted until checked. */
export interface ManifesteMaj {
  ok?: unknown;
  latest_version?: unknown;
  message?: unknown;
  statut_certification?: unknown;
  sha256_binaire?: unknown;
  signature_ed25519_v2?: unknown;
  slug?: unknown;
  version_code?: unknown;
  platform?: unknown;
  filename?: unknown;
  download_url?: unknown;
  size_bytes?: unknown;
}

export type VerdictManifeste = { valide: true } | { valide: false; raison: string };

export const CERTIFICATION = 'CERTIFIEE_100_POURCENT';
export const MSG_NON_CERTIFIEE = "Cette version n'est pas encore certifiée à 100 % par VESTRA.";
export const MSG_EMPREINTE_INVALIDE = 'Empreinte de sécurité SHA-256 absente ou invalide.';
export const MSG_SIGNATURE_ABSENTE = 'Signature numérique Ed25519 absente ou tronquée.';
export const MSG_SIGNATURE_REFUSEE = 'Signature numérique Ed25519 refusée par votre application.';
export const MSG_AUTRE_PRODUIT = 'Cette mise à jour est destinée à un autre produit VESTRA.';

/** "com.vestra.orvalis" → "orvalis". */
export function slugProduit(identifiant: string = produit.identifiantPaquet): string {
  return identifiant
    .replace(/^com\.vestra\./i, '')
    .replace(/[^A-Za-z0-9]+/g, '-')
    .toLowerCase();
}

/** The update-signing public keys (43-character base64url texts) built into the page. */
export const CLES_PUBLIQUES_MAJ: readonly string[] = produit.clesPubliquesMaj;

export const texte = (v: unknown): string => (typeof v === 'string' ? v : v == null ? '' : String(v));

/** The SHA-256 field as compared and signed: trimmed, in lower case. */
export const empreinteManifeste = (m: ManifesteMaj): string => texte(m.sha256_binaire).trim().toLowerCase();

function nombreVersion(v: unknown): number {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
}

/** slug|latest_version|version_code|sha256, the bytes the maker signed. */
export function texteSigne(m: ManifesteMaj): Uint8Array {
  const t = [texte(m.slug), texte(m.latest_version), String(nombreVersion(m.version_code)), empreinteManifeste(m)];
  return new TextEncoder().encode(t.join('|'));
}

/**
 * base64url ("-" and "_", padding optional) or standard base64: null when the text is
 * not readable as either.
 */
export function decoderBase64Url(valeur: unknown): Uint8Array | null {
  let t = texte(valeur).trim().replace(/-/g, '+').replace(/_/g, '/');
  while (t.length % 4 !== 0) t += '=';
  if (!/^[A-Za-z0-9+/]*={0,2}$/.test(t)) return null;
  try {
    const binaire = atob(t);
    const octets = new Uint8Array(binaire.length);
    for (let i = 0; i < binaire.length; i++) octets[i] = binaire.charCodeAt(i);
    return octets;
  } catch {
    return null;
  }
}

/**
 * Certification, SHA-256 field, the signature under either key, then the product: a
 * manifest the maker signed for another of its products must not install here.
 */
export function verifierManifeste(
  m: ManifesteMaj,
  cles: readonly string[] = CLES_PUBLIQUES_MAJ,
  slug: string = slugProduit(),
): VerdictManifeste {
  if (m.statut_certification !== CERTIFICATION) return { valide: false, raison: MSG_NON_CERTIFIEE };
  if (!/^[0-9a-f]{64}$/.test(empreinteManifeste(m))) return { valide: false, raison: MSG_EMPREINTE_INVALIDE };
  const signature = decoderBase64Url(m.signature_ed25519_v2);
  if (!signature || signature.length !== 64) return { valide: false, raison: MSG_SIGNATURE_ABSENTE };
  const message = texteSigne(m);
  for (const cle of cles) {
    const publique = decoderBase64Url(cle);
    if (!publique || publique.length !== 32) continue;
    try {
      // RFC 8032 strict: a non-canonical S (S >= L) or point encoding is refused.
      if (ed25519.verify(signature, message, publique, { zip215: false })) {
        return texte(m.slug).trim().toLowerCase() === slug
          ? { valide: true }
          : { valide: false, raison: MSG_AUTRE_PRODUIT };
      }
    } catch {
      /* an unusable key or signature: try the other key */
    }
  }
  return { valide: false, raison: MSG_SIGNATURE_REFUSEE };
}
