// Owner setup in two steps. What is typed (never the PIN) survives a reload.
import { useEffect, useRef, useState, type FormEvent } from 'react';
import produit from '../../produit.json';
import { Bouton } from '../commun/ui/Bouton';
import { PAYS, libellePays, lireIdentite, type Structure } from '../donnees/identite';
import type { Compte } from './compte';
import {
  AssistantDejaFait,
  creerProprietaire,
  ecrireBrouillon,
  effacerBrouillon,
  lireBrouillon,
  validerAssistant,
  type ValeursAssistant,
} from './assistant';
import { nettoyerPin } from './session';

interface Props {
  onTermine: (compte: Compte, identite: Structure) => void;
  onSecondaire: () => void;
  onDejaConfigure: () => void;
}

export function EcranAssistant({ onTermine, onSecondaire, onDejaConfigure }: Props) {
  const [valeurs, setValeurs] = useState<ValeursAssistant>(() => lireBrouillon());
  const [pin, setPin] = useState('');
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);
  const premierChamp = useRef<HTMLInputElement>(null);

  useEffect(() => {
    ecrireBrouillon(valeurs);
  }, [valeurs]);
  useEffect(() => {
    premierChamp.current?.focus();
  }, [valeurs.etape]);

  const changer = <K extends keyof ValeursAssistant>(cle: K, v: ValeursAssistant[K]) => {
    setValeurs((avant) => ({ ...avant, [cle]: v }));
    if (cle === 'identifiant') setErreur('');
  };

  const soumettre = async (e?: FormEvent) => {
    e?.preventDefault();
    if (enCours) return;
    const probleme = validerAssistant(valeurs.identifiant, pin);
    if (probleme) {
      setErreur(probleme);
      return;
    }
    setErreur('');
    setEnCours(true);
    try {
      const { compte } = await creerProprietaire(valeurs, pin);
      const identite = await lireIdentite();
      effacerBrouillon();
      onTermine(compte, identite);
    } catch (err) {
      if (err instanceof AssistantDejaFait) {
        effacerBrouillon();
        onDejaConfigure();
        return;
      }
      // The draft stays stored: nothing typed is lost.
      setErreur(`La création du compte a échoué : ${err instanceof Error ? err.message : String(err)}`);
      setEnCours(false);
    }
  };

  const etape = valeurs.etape;
  return (
    <main className="v-centre">
      <form
        className="v-carte v-assistant"
        onSubmit={soumettre}
        aria-label="Configuration de l'appareil maître"
        noValidate
      >
        <h1 className="v-assistant__nom" title={produit.nom}>
          {produit.nom}
        </h1>
        <p className="v-doux">
          Configuration de cet appareil comme appareil maître : il gardera vos données et votre compte Propriétaire.
        </p>
        <p className="v-etapes" aria-label={`Étape ${etape} sur 2`}>
          <span className={etape === 1 ? 'v-etape v-etape--active' : 'v-etape'}>1. Compte</span>
          <span className={etape === 2 ? 'v-etape v-etape--active' : 'v-etape'}>2. Structure</span>
        </p>

        {etape === 1 ? (
          <div className="v-grille">
            <div className="v-champ v-champ--plein">
              <label className="v-champ__libelle" htmlFor="as-identifiant">
                Identifiant du Propriétaire *
              </label>
              <input
                id="as-identifiant"
                ref={premierChamp}
                className="v-saisie"
                type="text"
                autoComplete="username"
                autoCapitalize="none"
                spellCheck={false}
                value={valeurs.identifiant}
                onChange={(e) => changer('identifiant', e.target.value)}
              />
            </div>
            <div className="v-champ v-champ--plein">
              <label className="v-champ__libelle" htmlFor="as-pin">
                Code PIN personnel (6 chiffres) *
              </label>
              <input
                id="as-pin"
                className="v-saisie v-saisie--pin"
                type="password"
                inputMode="numeric"
                autoComplete="new-password"
                maxLength={6}
                value={pin}
                onChange={(e) => {
                  setPin(nettoyerPin(e.target.value));
                  setErreur('');
                }}
              />
            </div>
            <div className="v-champ v-champ--plein">
              <label className="v-champ__libelle" htmlFor="as-pays">
                Pays et devise (CFA / RDC hors ligne) *
              </label>
              <select
                id="as-pays"
                className="v-saisie"
                value={valeurs.paysCode}
                onChange={(e) => changer('paysCode', e.target.value)}
              >
                {PAYS.map((p) => (
                  <option key={p.code} value={p.code}>
                    {libellePays(p)}
                  </option>
                ))}
              </select>
            </div>
          </div>
        ) : (
          <div className="v-grille">
            <div className="v-champ" style={{ flexBasis: 'calc(65% - 8px)' }}>
              <label className="v-champ__libelle" htmlFor="as-nom">
                Nom de votre structure
              </label>
              <input
                id="as-nom"
                ref={premierChamp}
                className="v-saisie"
                type="text"
                value={valeurs.nomOrganisme}
                placeholder="Mon Entreprise"
                onChange={(e) => changer('nomOrganisme', e.target.value)}
              />
            </div>
            <div className="v-champ" style={{ flexBasis: 'calc(35% - 8px)' }}>
              <label className="v-champ__libelle" htmlFor="as-ville">
                Ville de signature
              </label>
              <input
                id="as-ville"
                className="v-saisie"
                type="text"
                value={valeurs.villeSignature}
                onChange={(e) => changer('villeSignature', e.target.value)}
              />
            </div>
            <div className="v-champ" style={{ flexBasis: 'calc(60% - 8px)' }}>
              <label className="v-champ__libelle" htmlFor="as-signataire">
                Nom complet du signataire
              </label>
              <input
                id="as-signataire"
                className="v-saisie"
                type="text"
                autoComplete="name"
                value={valeurs.signataireNom}
                onChange={(e) => changer('signataireNom', e.target.value)}
              />
            </div>
            <div className="v-champ" style={{ flexBasis: 'calc(40% - 8px)' }}>
              <label className="v-champ__libelle" htmlFor="as-fonction">
                Fonction du signataire
              </label>
              <input
                id="as-fonction"
                className="v-saisie"
                type="text"
                value={valeurs.signataireFonction}
                onChange={(e) => changer('signataireFonction', e.target.value)}
              />
            </div>
          </div>
        )}

        {erreur && (
          <p className="v-message v-message--erreur" role="alert">
            {erreur}
          </p>
        )}

        <div className="v-rangee v-rangee--fin">
          {etape === 1 ? (
            <Bouton onClick={() => changer('etape', 2)}>Configurer ma structure</Bouton>
          ) : (
            <Bouton icone="chevron-gauche" onClick={() => changer('etape', 1)}>
              Précédent
            </Bouton>
          )}
          <Bouton type="submit" variante="primaire" disabled={enCours}>
            Créer le compte et démarrer
          </Bouton>
        </div>
        <hr className="v-separateur" />
        <Bouton variante="secondaire" icone="equipe" pleineLargeur onClick={onSecondaire}>
          Rejoindre mon équipe (Wi-Fi local)
        </Bouton>
      </form>
    </main>
  );
}
