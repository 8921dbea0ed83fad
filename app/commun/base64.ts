// Base64 of byte strings, for files handed to the host's bridge. Works in workers too.
import { cederLaMain } from './temps';

export function base64VersOctets(base64: string): Uint8Array {
  const binaire = atob(base64.replace(/\s+/g, ''));
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i++) octets[i] = binaire.charCodeAt(i);
  return octets;
}

// Slices a multiple of 3 bytes long encode without padding in between, so their
// base64 texts simply follow one another.
const TRANCHE = 3 * 8192;

const encoderTranche = (octets: Uint8Array, debut: number) =>
  btoa(
    String.fromCharCode.apply(
      null,
      octets.subarray(debut, Math.min(octets.length, debut + TRANCHE)) as unknown as number[],
    ),
  );

export function octetsVersBase64(octets: Uint8Array): string {
  const morceaux: string[] = [];
  for (let debut = 0; debut < octets.length; debut += TRANCHE) morceaux.push(encoderTranche(octets, debut));
  return morceaux.join('');
}

// About 1 MB of bytes between two pauses: a few milliseconds of work each.
const TRANCHES_PAR_ETAPE = 40;

/**
 * The same text as `octetsVersBase64`, encoded a megabyte at a time with `ceder` in
 * between, so a file of tens of megabytes never freezes the page.
 */
export async function octetsVersBase64ParEtapes(
  octets: Uint8Array,
  ceder: () => Promise<void> = cederLaMain,
): Promise<string> {
  const morceaux: string[] = [];
  for (let debut = 0, n = 0; debut < octets.length; debut += TRANCHE, n++) {
    if (n > 0 && n % TRANCHES_PAR_ETAPE === 0) await ceder();
    morceaux.push(encoderTranche(octets, debut));
  }
  return morceaux.join('');
}
