// The maker's pictures, carried inside the code as data addresses: the PDF writer only
// draws data addresses, and the certificates must look the same with or without a host.
import cachet from '../../assets/medias/cachet-vestra.png?inline';
import logo from '../../assets/medias/logo-vestra.png?inline';
import signature from '../../assets/medias/signature-manager.png?inline';

export interface MediasEditeur {
  logo: string;
  signature: string;
  cachet: string;
}

export const MEDIAS_EDITEUR: Readonly<MediasEditeur> = { logo, signature, cachet };
